#include "ui/tag_operations/uhf_encode_operation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "rfid/epc_decoder.h"
#include "rfid/epc_identity_parser.h"
#include "rfid/tagbench_error.h"
#include "ui/commission/epc_boxes.h"
#include "ui/commission/epc_preview.h"
#include "ui/controls/icons.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/question_dialog.h"
#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

namespace {

constexpr int kPasswordDigits = 8;
constexpr int kPrefixLengthDigits = 2;

}  // namespace

UhfEncodeOperation::UhfEncodeOperation(Operations operations, const QString& currentEpc,
                                       QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_scheme(ui::schemeBox(true, this)),
      m_input(new ValidatedTextField(this)),
      m_prefixLength(digitsField(QStringLiteral("Company prefix digits"), QString(), this)),
      m_filter(ui::filterBox(this)),
      m_preview(new EpcPreview(this)),
      m_password(hexField(QStringLiteral("Access password (optional)"), kPasswordDigits, this)),
      m_repeatPassword(hexField(QStringLiteral("Repeat access password"), kPasswordDigits, this)),
      m_lock(new QCheckBox(QStringLiteral("Lock the EPC"), this)),
      m_writeButton(new QPushButton(QStringLiteral("Write and verify"), this)),
      m_result(plainLabel(this)) {
    m_input->setObjectName(QStringLiteral("encodeInput"));
    m_input->setHint(QStringLiteral("EPC URI, element string or Digital Link"));
    m_input->lineEdit()->setMaxLength(rfid::kMaxEpcInputLength);
    m_prefixLength->setObjectName(QStringLiteral("prefixLength"));
    m_prefixLength->lineEdit()->setMaxLength(kPrefixLengthDigits);
    m_password->setObjectName(QStringLiteral("accessPassword"));
    m_repeatPassword->setObjectName(QStringLiteral("repeatAccessPassword"));
    m_result->setObjectName(QStringLiteral("encodeResult"));
    m_result->setWordWrap(true);
    // Writing the EPC is the screen's main action; the password and the lock ask first.
    m_writeButton->setDefault(true);

    auto* layout = new QFormLayout(this);
    layout->addRow(plainLabel(QStringLiteral("Scheme:"), this), m_scheme);
    layout->addRow(plainLabel(QStringLiteral("Input:"), this), m_input);
    layout->addRow(plainLabel(QStringLiteral("Prefix digits:"), this), m_prefixLength);
    layout->addRow(plainLabel(QStringLiteral("Filter:"), this), m_filter);
    layout->addRow(m_preview);
    layout->addRow(plainLabel(QStringLiteral("Password:"), this), m_password);
    layout->addRow(plainLabel(QStringLiteral("Repeat:"), this), m_repeatPassword);
    layout->addRow(m_lock);
    layout->addRow(m_writeButton);
    layout->addRow(m_result);

    const QAbstractButton* lockBox = m_lock;
    m_password->setRule(optionalPasswordRule([lockBox] { return lockBox->isChecked(); },
                                             QStringLiteral("Locking the EPC needs a password")));
    m_repeatPassword->setRule(
        repeatsRule(m_password, QStringLiteral("The passwords do not match")));

    connect(m_input, &ValidatedTextField::textChanged, this, &UhfEncodeOperation::refreshPreview);
    connect(m_prefixLength, &ValidatedTextField::textChanged, this,
            &UhfEncodeOperation::refreshPreview);
    connect(m_scheme, &QComboBox::currentIndexChanged, this, &UhfEncodeOperation::refreshPreview);
    connect(m_filter, &QComboBox::currentIndexChanged, this, &UhfEncodeOperation::refreshPreview);
    connect(m_writeButton, &QPushButton::clicked, this, [this] {
        rfid::startDetached(writeAndVerify(), QStringLiteral("writing an encoded EPC"));
    });

    // The selected tag's own identity is where most edits start.
    m_input->setText(rfid::decodeEpcUri(currentEpc));
    refreshPreview();
}

void UhfEncodeOperation::refreshPreview() {
    m_result->clear();
    const QString input = m_input->text().trimmed();
    m_encoded.reset();
    if (input.isEmpty()) {
        m_preview->showProblem(
            QStringLiteral("input: enter an EPC URI, a GS1 element string or a Digital Link URI"));
    } else {
        try {
            m_encoded = rfid::encodeEpcText(input, {chosenScheme(m_scheme), chosenFilter(m_filter),
                                                    decimalValue(m_prefixLength->text())});
            m_preview->showEpc(*m_encoded);
        } catch (const rfid::TagbenchError& error) {
            m_preview->showProblem(error.message());
        }
    }
    m_writeButton->setEnabled(m_encoded.has_value());
}

QCoro::Task<void> UhfEncodeOperation::writeAndVerify() {
    if (!m_encoded || !validateAll({m_password, m_repeatPassword})) {
        co_return;
    }
    const QString epc = m_encoded->hex;
    const QString uri = m_encoded->uri;
    const QString password = m_password->text();
    const bool lock = m_lock->isChecked();
    const QPointer<UhfEncodeOperation> self(this);
    if (password.isEmpty()) {
        co_await write(self, epc, uri, QString(), false);
        co_return;
    }
    PressAction confirm{[self, epc, uri, password, lock] {
                            rfid::startDetached(write(self, epc, uri, password, lock),
                                                QStringLiteral("writing an encoded EPC"));
                        },
                        QStringLiteral("Write"), icons::lock()};
    QString message = lock ? QStringLiteral(
                                 "You are about to set the access password of the tag and lock its "
                                 "EPC.\nWithout the password its EPC cannot be written again.")
                           : QStringLiteral(
                                 "You are about to set the access password of the tag.\nLocking "
                                 "and unlocking it will need the password.");
    auto asked = askBeforeIrreversible(this, std::move(confirm), std::move(message));
    co_await asked;
}

QCoro::Task<void> UhfEncodeOperation::write(QPointer<UhfEncodeOperation> self, QString epc,
                                            QString uri, QString password, bool lock) {
    if (!self || !self->m_operations.writeEpcVerified) {
        co_return;
    }
    self->m_result->setText(QStringLiteral("Writing..."));
    // Kept in the frame: the screen may close during the write.
    const auto call = self->m_operations.writeEpcVerified;
    const bool written = co_await call(epc, password, lock);
    if (self) {
        self->m_result->setText(written ? QStringLiteral("Written and verified: ") + uri
                                        : QString());
    }
}

}  // namespace tagbench::ui
