/*
 * Adds four rows to a form and switches them between two states: an encoded EPC shown in full, or
 * a refusal in the error colour. showEpc and showProblem each set or clear all four widgets, so a
 * result and a refusal do not stand side by side. The hex is kept only as the label's spaced text,
 * and hex() takes it back from there.
 */
#include "ui/commission/epc_preview.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "rfid/epc_encoder.h"
#include "ui/controls/plain_label.h"
#include "ui/frame/theme_palette.h"

namespace tagbench::ui {

namespace {

constexpr int kWordDigits = 4;

QLineEdit* valueField(const QString& name, const char* objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setAccessibleName(name);
    field->setObjectName(QString::fromLatin1(objectName));
    return field;
}

// Cuts the digits into groups of kWordDigits, the last one shorter if the length is no multiple of
// four: 3034ABCDEF becomes 3034 ABCD EF. Empty hex gives empty text.
QString inWords(const QString& hex) {
    QStringList words;
    for (qsizetype at = 0; at < hex.size(); at += kWordDigits) {
        words << hex.mid(at, kWordDigits);
    }
    return words.join(u' ');
}

}  // namespace

EpcPreview::EpcPreview(QFormLayout* form, QWidget* parent)
    : m_uri(valueField(QStringLiteral("EPC URI"), "previewUri", parent)),
      m_tagUri(valueField(QStringLiteral("EPC tag URI"), "previewTagUri", parent)),
      m_hex(plainLabel(parent)),
      m_problem(plainLabel(parent)) {
    m_hex->setObjectName(QStringLiteral("previewHex"));
    m_hex->setWordWrap(true);
    m_hex->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_hex->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_problem->setObjectName(QStringLiteral("previewProblem"));
    m_problem->setWordWrap(true);
    QPalette errorPalette = m_problem->palette();
    errorPalette.setColor(QPalette::WindowText, errorColour());
    m_problem->setPalette(errorPalette);
    m_problem->setVisible(false);

    form->addRow(plainLabel(QStringLiteral("URI:"), parent), m_uri);
    form->addRow(plainLabel(QStringLiteral("Tag URI:"), parent), m_tagUri);
    form->addRow(plainLabel(QStringLiteral("Hex:"), parent), m_hex);
    form->addRow(m_problem);
}

// Undoes inWords on the label's text, so the result is empty before the first showEpc and after
// showProblem.
QString EpcPreview::hex() const {
    return m_hex->text().remove(u' ');
}

void EpcPreview::showEpc(const rfid::EncodedEpc& epc) {
    m_uri->setText(epc.uri);
    m_tagUri->setText(epc.tagUri);
    // setText leaves the cursor at the end, which would scroll a long URI to its tail; this brings
    // the start back into view.
    for (QLineEdit* field : {m_uri, m_tagUri}) {
        field->setCursorPosition(0);
    }
    m_hex->setText(inWords(epc.hex));
    m_problem->clear();
    m_problem->setVisible(false);
}

void EpcPreview::showProblem(const QString& problem) {
    m_uri->clear();
    m_tagUri->clear();
    m_hex->clear();
    m_problem->setText(problem);
    m_problem->setVisible(true);
}

}  // namespace tagbench::ui
