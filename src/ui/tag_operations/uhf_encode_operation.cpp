/*
 * Encodes the typed identity as the operator edits and writes the result to the tag. Each change
 * of input, scheme, filter or prefix length runs refreshPreview, which keeps the encoding in
 * m_encoded and enables the button only while there is one. A press runs writeAndVerify, which
 * copies the inputs and either writes at once or, when a password is given, asks first. Both ways
 * end in the static write, which reaches the screen only through a guarded pointer, as the screen
 * may be gone before the tag has answered.
 */
#include "ui/tag_operations/uhf_encode_operation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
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
constexpr int kPrefixFieldWidth = 56;

}  // namespace

// The calls to ui::schemeBox and ui::filterBox need their qualifier: the accessors of the same
// names in this class would otherwise hide them.
UhfEncodeOperation::UhfEncodeOperation(Operations operations, const QString& currentEpc,
                                       QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_scheme(ui::schemeBox(true, this)),
      m_input(new ValidatedTextField(this)),
      m_prefixLength(digitsField(QStringLiteral("Company prefix digits"), QString(), this)),
      m_filter(ui::filterBox(this)),
      m_password(hexField(QStringLiteral("Access password"), kPasswordDigits, this)),
      m_repeatPassword(hexField(QStringLiteral("Repeat password"), kPasswordDigits, this)),
      m_lock(new QCheckBox(QStringLiteral("Lock the EPC"), this)),
      m_writeButton(new QPushButton(QStringLiteral("Write and verify"), this)),
      m_result(plainLabel(this)) {
    m_input->setObjectName(QStringLiteral("encodeInput"));
    m_input->setHint(QStringLiteral("EPC URI, element string or Digital Link"));
    m_input->lineEdit()->setMaxLength(rfid::kMaxEpcInputLength);
    m_prefixLength->setObjectName(QStringLiteral("prefixLength"));
    m_prefixLength->lineEdit()->setMaxLength(kPrefixLengthDigits);
    // Only element strings and Digital Link URIs need it.
    m_prefixLength->lineEdit()->setPlaceholderText(QStringLiteral("6-12"));
    m_prefixLength->setMaximumWidth(kPrefixFieldWidth);
    m_password->setObjectName(QStringLiteral("accessPassword"));
    m_repeatPassword->setObjectName(QStringLiteral("repeatAccessPassword"));
    m_result->setObjectName(QStringLiteral("encodeResult"));
    m_result->setWordWrap(true);
    // Room for the outcome from the start: the dialog sizes itself to the screen once.
    m_result->setMinimumHeight(2 * m_result->fontMetrics().lineSpacing());
    // Writing the EPC is the screen's main action; the password and the lock ask first.
    m_writeButton->setDefault(true);

    auto* layout = new QFormLayout(this);
    layout->addRow(plainLabel(QStringLiteral("Scheme:"), this), m_scheme);
    layout->addRow(plainLabel(QStringLiteral("Input:"), this), m_input);
    // Filter and prefix length share a row.
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(plainLabel(QStringLiteral("Prefix digits:"), this));
    filterRow->addWidget(m_prefixLength);
    layout->addRow(plainLabel(QStringLiteral("Filter:"), this), filterRow);
    m_preview = std::make_unique<EpcPreview>(layout, this);
    // The optional password and its repeat side by side: the write stays in view.
    auto* passwords = new QHBoxLayout;
    passwords->addWidget(m_password);
    passwords->addWidget(m_repeatPassword);
    layout->addRow(plainLabel(QStringLiteral("Password:"), this), passwords);
    layout->addRow(m_result);
    // The lock beside the button it changes, so that the whole screen fits the dialog.
    auto* writeRow = new QHBoxLayout;
    writeRow->addWidget(m_lock);
    writeRow->addWidget(m_writeButton, 1);
    layout->addRow(writeRow);

    const QAbstractButton* lockBox = m_lock;
    // The rule holds the check box and not its state, so it goes by the lock as it is set when the
    // rule runs.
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
    // Needed besides the connections above: when the current EPC gives no text, the input stays
    // empty and no change need be signalled, yet the preview and the button must still show that
    // state.
    refreshPreview();
}

void UhfEncodeOperation::refreshPreview() {
    // An outcome shown for an earlier write would no longer belong to the inputs as they now
    // stand.
    m_result->clear();
    const QString input = m_input->text().trimmed();
    // Emptied before encoding, so that an exception leaves no old EPC behind that the button could
    // still write.
    m_encoded.reset();
    if (input.isEmpty()) {
        m_preview->showProblem(
            QStringLiteral("input: enter an EPC URI, a GS1 element string or a Digital Link URI"));
    } else {
        try {
            // Refused input arrives as a TagbenchError, whose message becomes the preview's text;
            // exceptions of other types are not caught here.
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
    // An empty m_encoded is turned away here too, so the dereferences below do not depend on the
    // button's state.
    if (!m_encoded || !validateAll({m_password, m_repeatPassword})) {
        co_return;
    }
    // The values are copied before anything is awaited: what gets written is what stood in the
    // fields at the press, even if they change while the question is open.
    const QString epc = m_encoded->hex;
    const QString uri = m_encoded->uri;
    const QString password = m_password->text();
    const bool lock = m_lock->isChecked();
    const QPointer<UhfEncodeOperation> self(this);
    // Without a password there is nothing to confirm. The password's rule has already refused a
    // lock without one, so the lock is passed as false.
    if (password.isEmpty()) {
        co_await write(self, epc, uri, QString(), false);
        co_return;
    }
    // The action may run after the screen has closed, so it captures the guarded pointer and
    // copies instead of this. It is a plain lambda that starts the static coroutine, whose
    // by-value parameters live in its own frame and do not depend on the lambda's captures.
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
    // An operation that was not supplied is an empty function, and calling it would throw; the
    // write then ends without touching the label.
    if (!self || !self->m_operations.writeEpcVerified) {
        co_return;
    }
    self->m_result->setText(QStringLiteral("Writing..."));
    // Kept in the frame: the screen may close during the write.
    const auto call = self->m_operations.writeEpcVerified;
    const bool written = co_await call(epc, password, lock);
    // The pointer is tested again because the screen can be destroyed during the await. A write
    // that was not verified clears "Writing..." and leaves the line empty.
    if (self) {
        self->m_result->setText(written ? QStringLiteral("Written and verified: ") + uri
                                        : QString());
    }
}

}  // namespace tagbench::ui
