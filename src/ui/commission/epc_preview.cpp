#include "ui/commission/epc_preview.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "rfid/epc_encoder.h"
#include "ui/controls/plain_label.h"
#include "ui/frame/theme_palette.h"

namespace tagbench::ui {

namespace {

QLineEdit* valueField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setAccessibleName(name);
    return field;
}

}  // namespace

EpcPreview::EpcPreview(QWidget* parent)
    : QWidget(parent),
      m_uri(valueField(QStringLiteral("EPC URI"), this)),
      m_tagUri(valueField(QStringLiteral("EPC tag URI"), this)),
      m_hex(valueField(QStringLiteral("EPC hex"), this)),
      m_problem(plainLabel(this)) {
    m_uri->setObjectName(QStringLiteral("previewUri"));
    m_tagUri->setObjectName(QStringLiteral("previewTagUri"));
    m_hex->setObjectName(QStringLiteral("previewHex"));
    m_problem->setObjectName(QStringLiteral("previewProblem"));
    m_problem->setWordWrap(true);
    QPalette errorPalette = m_problem->palette();
    errorPalette.setColor(QPalette::WindowText, errorColour());
    m_problem->setPalette(errorPalette);

    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addRow(plainLabel(QStringLiteral("URI:"), this), m_uri);
    layout->addRow(plainLabel(QStringLiteral("Tag URI:"), this), m_tagUri);
    layout->addRow(plainLabel(QStringLiteral("Hex:"), this), m_hex);
    layout->addRow(m_problem);
    m_problem->setVisible(false);
}

void EpcPreview::showEpc(const rfid::EncodedEpc& epc) {
    m_uri->setText(epc.uri);
    m_tagUri->setText(epc.tagUri);
    m_hex->setText(epc.hex);
    for (QLineEdit* field : {m_uri, m_tagUri, m_hex}) {
        field->setCursorPosition(0);
    }
    m_problem->clear();
    m_problem->setVisible(false);
}

void EpcPreview::showProblem(const QString& problem) {
    for (QLineEdit* field : {m_uri, m_tagUri, m_hex}) {
        field->clear();
    }
    m_problem->setText(problem);
    m_problem->setVisible(true);
}

}  // namespace tagbench::ui
