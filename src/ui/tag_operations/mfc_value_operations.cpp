#include "ui/tag_operations/mfc_value_operations.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <limits>

#include "rfid/detached_task.h"
#include "ui/config/validated_text_field.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/separator.h"
#include "ui/tag_operations/mfc_block_field.h"
#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

namespace {

// Largest initial value or amount the form lets through; the tag operations refuse what the
// block's four bytes cannot hold.
constexpr qint64 kLargestAmount = qint64(1) << 32;
constexpr qint64 kLargestAddress = 255;

// The text as a number when it is made of decimal digits only. Numbers too long for 64 bits come
// out as the largest one, which every range check refuses.
std::optional<qint64> decimalNumber(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    qint64 number = 0;
    for (const QChar c : text) {
        // Compares with the ASCII digits, so digits of other scripts are refused; the subtraction
        // below relies on this range.
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined. The maximum ends in 807:
        // after 922337203685477580 a 7 still fits and gives exactly the maximum, while an 8 lowers
        // the quotient by one and ends here.
        if (number > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return std::numeric_limits<qint64>::max();
        }
        number = number * 10 + digit;
    }
    return number;
}

// The texts and the limit are captured by value because the rule outlives this call. With a limit
// of 255, an empty text gives the first message, 256 the second, and both 0 and 255 pass.
ValidatedTextField::Rule numberRule(QString missing, qint64 largest, QString tooLarge) {
    return [=](const QString& text) -> std::optional<QString> {
        const std::optional<qint64> number = decimalNumber(text);
        if (!number) {
            return missing;
        }
        if (*number > largest) {
            return tooLarge;
        }
        return std::nullopt;
    };
}

ValidatedTextField* numberField(QWidget* parent, const QString& name, const QString& hint,
                                ValidatedTextField::Rule rule) {
    auto* field = digitsField(hint, QString(), parent);
    field->setObjectName(name);
    field->setRule(std::move(rule));
    return field;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text) {
    auto* pushButton = new QPushButton(text, parent);
    pushButton->setObjectName(name);
    return pushButton;
}

// Changes a copy of the button's own palette, so its other colours stay as they were.
void colourButton(QPushButton* button, const QColor& background, const QColor& text) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, background);
    palette.setColor(QPalette::ButtonText, text);
    button->setPalette(palette);
}

}  // namespace

MfcValueOperations::MfcValueOperations(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_block(mfcBlockField(this)),
      m_authenticate(
          button(this, QStringLiteral("authenticateButton"), QStringLiteral("Authenticate"))),
      m_initialValue(numberField(this, QStringLiteral("initialValueField"),
                                 QStringLiteral("Enter initial write value"),
                                 numberRule(QStringLiteral("Please enter an initial value"),
                                            kLargestAmount, QStringLiteral("Unsupported value")))),
      m_address(
          numberField(this, QStringLiteral("addressField"), QStringLiteral("Enter address"),
                      numberRule(QStringLiteral("Please enter an address"), kLargestAddress,
                                 QStringLiteral("The address must a value between 0 and 255")))),
      m_write(button(this, QStringLiteral("writeValueBlockButton"),
                     QStringLiteral("Write value block"))),
      m_currentValue(plainLabel(this)),
      m_changeBy(numberField(this, QStringLiteral("changeByField"), QStringLiteral("Enter value"),
                             numberRule(QStringLiteral("Please enter a value"), kLargestAmount,
                                        QStringLiteral("Unsupported value")))),
      m_reset(button(this, QStringLiteral("resetButton"), QStringLiteral("Reset"))),
      m_plus(button(this, QStringLiteral("incrementButton"), QStringLiteral("+"))),
      m_minus(button(this, QStringLiteral("decrementButton"), QStringLiteral("-"))) {
    // Enter in any field of the screen presses it.
    m_authenticate->setDefault(true);
    m_currentValue->setObjectName(QStringLiteral("currentValueLabel"));
    colourButton(m_plus, Qt::green, Qt::black);
    colourButton(m_minus, Qt::red, Qt::white);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Block:"), m_block);
    m_auth = std::make_unique<MfcAuthFields>(form, this);
    form->addRow(m_authenticate);
    form->addRow(horizontalSeparator(this));
    form->addRow(QStringLiteral("Initial value:"), m_initialValue);
    form->addRow(QStringLiteral("Address:"), m_address);
    form->addRow(m_write);
    form->addRow(horizontalSeparator(this));
    form->addRow(QStringLiteral("Current value:"), m_currentValue);
    form->addRow(QStringLiteral("Change value by:"), m_changeBy);
    auto* changeButtons = new QHBoxLayout;
    changeButtons->addWidget(m_reset, 1);
    changeButtons->addWidget(m_plus);
    changeButtons->addWidget(m_minus);
    form->addRow(changeButtons);

    connect(m_authenticate, &QPushButton::clicked, this, [this] {
        rfid::startDetached(authenticate(), QStringLiteral("Authenticating a block"));
    });
    connect(m_write, &QPushButton::clicked, this, [this] {
        rfid::startDetached(writeValueBlock(), QStringLiteral("Writing a value block"));
    });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        rfid::startDetached(changeValue(Change::restore),
                            QStringLiteral("Restoring a value block"));
    });
    connect(m_plus, &QPushButton::clicked, this, [this] {
        rfid::startDetached(changeValue(Change::increment), QStringLiteral("Incrementing a value"));
    });
    connect(m_minus, &QPushButton::clicked, this, [this] {
        rfid::startDetached(changeValue(Change::decrement), QStringLiteral("Decrementing a value"));
    });
    refresh();
}

MfcValueOperations::~MfcValueOperations() = default;

// A pair of -1 is how a read reports a block that opened but is not in value format. Both halves
// are tested, so a value block holding -1 at another address is not taken for an unformatted one.
bool MfcValueOperations::isFormatting() const {
    return m_current && m_current->value == -1 && m_current->address == -1;
}

// With nothing read, this and isFormatting() are both false; after a successful read exactly one
// of them is true.
bool MfcValueOperations::isValueBlock() const {
    return m_current && !isFormatting();
}

// Call this after m_current changes. A button works only if the block is in the right state and
// each operation its action will call is present, because calling an empty std::function throws.
void MfcValueOperations::refresh() {
    const bool canRead = bool(m_operations.readMfcBlockValue);
    // A change ends with a transfer and a read; without them it would stay in the reader.
    const bool canFinishChange = bool(m_operations.transferMfcBlockValue) && canRead;
    m_authenticate->setEnabled(canRead);

    const bool formatting = isFormatting();
    m_initialValue->setEnabled(formatting);
    m_address->setEnabled(formatting);
    // Reading is needed as well, since writeValueBlock() reads the block back at the end.
    m_write->setEnabled(formatting && m_operations.writeMfcBlockValue && canRead);

    const bool valueBlock = isValueBlock();
    m_changeBy->setEnabled(valueBlock);
    m_reset->setEnabled(valueBlock && m_operations.restoreMfcBlockValue && canFinishChange);
    m_plus->setEnabled(valueBlock && m_operations.incrementMfcBlockValue && canFinishChange);
    m_minus->setEnabled(valueBlock && m_operations.decrementMfcBlockValue && canFinishChange);

    m_currentValue->setText(m_current && m_current->value != -1 ? QString::number(m_current->value)
                                                                : QString());
}

// Checks the two parts separately before combining them, so that a wrong key does not hide the
// message for a wrong block.
bool MfcValueOperations::validateAuthentication() {
    const bool keyValid = m_auth->validate();
    const bool blockValid = m_block->validate();
    return keyValid && blockValid;
}

// There is no separate authentication step: the read carries the key, and a returned value shows
// that the key opened the block.
QCoro::Task<void> MfcValueOperations::authenticate() {
    if (!validateAuthentication()) {
        co_return;
    }
    auto read = reread(mfcBlock(m_block), m_auth->authKey(), m_auth->keyType());
    co_await read;
}

QCoro::Task<void> MfcValueOperations::writeValueBlock() {
    // Every field shows its message, not just the first wrong one.
    const bool authValid = validateAuthentication();
    const bool formValid = validateAll({m_initialValue, m_address});
    if (!authValid || !formValid) {
        co_return;
    }
    // Becomes null if the screen is closed during the write; the read back, which needs
    // m_operations, is then dropped.
    QPointer<MfcValueOperations> self(this);
    const int block = mfcBlock(m_block);
    const QString authKey = m_auth->authKey();
    const rfid::MfcKeyType keyType = m_auth->keyType();
    // The fallbacks to 0 are not reached here, as the rules have refused text without a number.
    // The address rule stops at 255, so the narrowing to int loses nothing.
    const qint64 initialValue = decimalNumber(m_initialValue->text()).value_or(0);
    const int address = int(decimalNumber(m_address->text()).value_or(0));
    auto write = m_operations.writeMfcBlockValue(block, authKey, keyType, initialValue, address);
    co_await write;
    if (!self) {
        co_return;
    }
    // Uses the copies rather than the fields, so the block shown is the one just written even if
    // the operator has typed another number meanwhile.
    auto read = reread(block, authKey, keyType);
    co_await read;
}

// Not a coroutine itself: it reads the fields at once and hands back the operation's own task. The
// caller must have validated the fields and must call it before its first wait, so that these
// values agree with the caller's copies. The amount is ignored for a restore.
QCoro::Task<bool> MfcValueOperations::startChange(Change change, qint64 amount) {
    const int block = mfcBlock(m_block);
    const QString authKey = m_auth->authKey();
    const rfid::MfcKeyType keyType = m_auth->keyType();
    switch (change) {
        case Change::restore:
            return m_operations.restoreMfcBlockValue(block, authKey, keyType);
        case Change::increment:
            return m_operations.incrementMfcBlockValue(block, authKey, keyType, amount);
        case Change::decrement:
            return m_operations.decrementMfcBlockValue(block, authKey, keyType, amount);
    }
    // Every enumerator returns above; a new kind of change needs its own case, since reaching this
    // point is undefined behaviour.
    Q_UNREACHABLE();
}

// Carries out one change in three steps, each waiting for the one before. For an increment by 5 it
// calls increment with 5, transfers the result into the block, and reads the block again to show
// the new value.
QCoro::Task<void> MfcValueOperations::changeValue(Change change) {
    const bool authValid = validateAuthentication();
    // Reset uses no amount, so the short circuit keeps an empty amount field from blocking it or
    // showing a message.
    const bool amountValid = change == Change::restore || m_changeBy->validate();
    if (!authValid || !amountValid) {
        co_return;
    }
    QPointer<MfcValueOperations> self(this);
    const int block = mfcBlock(m_block);
    const QString authKey = m_auth->authKey();
    const rfid::MfcKeyType keyType = m_auth->keyType();
    const qint64 amount =
        change == Change::restore ? 0 : decimalNumber(m_changeBy->text()).value_or(0);
    auto changing = startChange(change, amount);
    const bool changed = co_await changing;
    // A change that failed left nothing to transfer, so the block and the value on screen stay as
    // they are. The check on the widget must come before m_operations is used again.
    if (!self || !changed) {
        co_return;
    }
    // The change only reached the reader's transfer buffer; the transfer writes it to the block.
    auto transfer = m_operations.transferMfcBlockValue(block, authKey, keyType);
    co_await transfer;
    if (!self) {
        co_return;
    }
    // Shows what the tag now holds instead of calculating it from the amount.
    auto read = reread(block, authKey, keyType);
    co_await read;
}

// The key is taken by value so that the coroutine frame owns it across the wait. An empty answer
// is stored too: it clears the value shown and disables the format and change controls until a
// later read succeeds.
QCoro::Task<void> MfcValueOperations::reread(int block, QString authKey, rfid::MfcKeyType keyType) {
    QPointer<MfcValueOperations> self(this);
    auto read = m_operations.readMfcBlockValue(block, authKey, keyType);
    std::optional<rfid::MfcValueBlock> value = co_await read;
    if (!self) {
        co_return;
    }
    m_current = value;
    refresh();
}

}  // namespace tagbench::ui
