#include "ui/tag_operations/iso15_byte_value_operations.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "rfid/detached_task.h"
#include "ui/config/validated_text_field.h"
#include "ui/controls/icons.h"
#include "ui/controls/labeled_switch.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/question_dialog.h"
#include "ui/tag_operations/tag_operation_fields.h"
#include "ui/tag_operations/warning_button.h"

namespace tagbench::ui {

Iso15ByteValueOperations::Iso15ByteValueOperations(const QString& name, Write write, Lock lock,
                                                   QWidget* parent)
    : TagOperationDisplay(parent),
      m_name(name),
      m_write(std::move(write)),
      m_lock(std::move(lock)),
      m_field(digitsField(QStringLiteral("Enter ") + name, QString(), this)),
      m_optionFlag(new LabeledSwitch(QStringLiteral("Options Flag:"), this)),
      m_writeButton(new QPushButton(QStringLiteral("Write ") + name, this)),
      m_lockButton(new WarningButton(QStringLiteral("Permanently lock ") + name, this)) {
    // Enter in any field of the screen presses it.
    m_writeButton->setDefault(true);
    m_field->setRule([name](const QString& text) -> std::optional<QString> {
        const std::optional<int> value = decimalValue(text);
        if (value && *value >= 0 && *value <= 255) {
            return std::nullopt;
        }
        return name + QStringLiteral(" must be between 0 and 255");
    });
    connect(m_field, &ValidatedTextField::textChanged, this,
            [this](const QString& text) { m_value = decimalValue(text).value_or(0); });

    auto* fieldRow = new QGridLayout;
    fieldRow->addWidget(plainLabel(name + QLatin1Char(':'), this), 0, 0, Qt::AlignTop);
    fieldRow->addWidget(m_field, 0, 1);
    fieldRow->setColumnStretch(1, 1);

    m_lockButton->setEnabled(static_cast<bool>(m_lock));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fieldRow);
    layout->addWidget(m_optionFlag, 0, Qt::AlignLeft);
    layout->addWidget(m_writeButton);
    layout->addWidget(m_lockButton);
    layout->addStretch();

    connect(m_writeButton, &QPushButton::clicked, this, &Iso15ByteValueOperations::writeValue);
    connect(m_lockButton, &QPushButton::clicked, this, [this] {
        rfid::startDetached(confirmLock(), QStringLiteral("asking to lock the ") + m_name);
    });
}

bool Iso15ByteValueOperations::optionFlag() const {
    return m_optionFlag->value();
}

void Iso15ByteValueOperations::writeValue() {
    // Validation comes first, so a bad value is reported on the field even when there is no write
    // operation.
    if (!m_field->validate() || !m_write) {
        return;
    }
    // The outcome is the service's notice; the screen does not wait for it.
    rfid::startDetached(m_write(m_value, optionFlag()), QStringLiteral("writing the ") + m_name);
}

// Opens the question and waits for it to be answered. The lock call sits in the confirm action, so
// nothing has to follow the wait.
QCoro::Task<void> Iso15ByteValueOperations::confirmLock() {
    const QPointer<Iso15ByteValueOperations> self(this);
    const QString what = m_name;
    // The action may be pressed after the screen is gone, so it holds its own copies of the
    // operation and the name, and does nothing once self is null. The option flag is read on
    // pressing, not when the question opens.
    PressAction confirm{[self, lock = m_lock, what] {
                            if (self && lock) {
                                rfid::startDetached(lock(self->optionFlag()),
                                                    QStringLiteral("locking the ") + what);
                            }
                        },
                        QStringLiteral("Lock"), icons::lock()};
    const QString message = QStringLiteral("You are about to lock the tag ") + m_name +
                            QStringLiteral(" permanently.\nThis action is irreversible!");
    auto answered = askBeforeIrreversible(this, std::move(confirm), message);
    co_await answered;
}

}  // namespace tagbench::ui
