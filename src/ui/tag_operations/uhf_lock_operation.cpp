/*
 * Builds the lock form and sends its three buttons along two paths. Lock and unlock go through
 * run, which checks the input and starts the operation at once; the permanent lock goes through
 * lockPermanently, which makes the same checks but puts a question in between. refreshButtons
 * keeps the captions and enabled states in step with the chosen bank. Operations run as detached
 * tasks, so a press returns without waiting for the reader.
 */
#include "ui/tag_operations/uhf_lock_operation.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "ui/controls/icons.h"
#include "ui/controls/question_dialog.h"
#include "ui/tag_operations/membank_combo_box.h"
#include "ui/tag_operations/tag_operation_fields.h"
#include "ui/tag_operations/warning_button.h"

namespace tagbench::ui {

UhfLockOperation::UhfLockOperation(Operations operations, QList<rfid::Membank> membanks,
                                   QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_passwordField(hexField(QStringLiteral("Enter the Access Password"), 8, this)),
      m_lockButton(new QPushButton(this)),
      m_unlockButton(new QPushButton(this)),
      m_permanentLockButton(new WarningButton(QString(), this)) {
    auto* layout = new QFormLayout(this);
    // With no banks on offer there is no combo box: m_membank stays null, no bank can be chosen,
    // and refreshButtons leaves all three buttons disabled.
    if (!membanks.isEmpty()) {
        m_membank = new MembankComboBox(std::move(membanks), this);
        layout->addRow(QStringLiteral("Membank:"), m_membank);
        connect(m_membank, &MembankComboBox::bankChanged, this, &UhfLockOperation::refreshButtons);
    }
    layout->addRow(QStringLiteral("Password:"), m_passwordField);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_lockButton);
    buttons->addWidget(m_unlockButton);
    layout->addRow(buttons);
    layout->addRow(m_permanentLockButton);

    m_passwordField->setRule(passwordRule(QStringLiteral("Please enter the access password")));
    connect(m_lockButton, &QPushButton::clicked, this,
            [this] { run(m_operations.lockTagMemory, QStringLiteral("locking UHF tag memory")); });
    connect(m_unlockButton, &QPushButton::clicked, this, [this] {
        run(m_operations.unlockTagMemory, QStringLiteral("unlocking UHF tag memory"));
    });
    connect(m_permanentLockButton, &QPushButton::clicked, this, [this] {
        rfid::startDetached(lockPermanently(),
                            QStringLiteral("locking UHF tag memory permanently"));
    });
    // The buttons were created without text, so this first call gives them their captions and
    // initial state.
    refreshButtons();
}

// Runs at the end of the constructor and on each bankChanged. A button is enabled when a bank is
// chosen and its operation is present; without a bank the captions end after the verb.
void UhfLockOperation::refreshButtons() {
    const std::optional<rfid::Membank> bank = m_membank ? m_membank->selectedBank() : std::nullopt;
    const QString bankText = bank ? rfid::displayText(*bank) : QString();
    m_lockButton->setText(QStringLiteral("Lock ") + bankText);
    m_unlockButton->setText(QStringLiteral("Unlock ") + bankText);
    m_permanentLockButton->setText(QStringLiteral("Permanently lock ") + bankText);
    m_lockButton->setEnabled(bank && m_operations.lockTagMemory);
    m_unlockButton->setEnabled(bank && m_operations.unlockTagMemory);
    m_permanentLockButton->setEnabled(bank && m_operations.lockTagMemoryPermanently);
}

// Shared by lock and unlock. Validation comes last in the condition, so the password field is not
// checked when the operation or the bank is missing.
void UhfLockOperation::run(const Call& call, const QString& what) {
    const std::optional<rfid::Membank> bank = m_membank ? m_membank->selectedBank() : std::nullopt;
    if (!call || !bank || !m_passwordField->validate()) {
        return;
    }
    rfid::startDetached(call(*bank, m_passwordField->text()), what);
}

// Repeats the checks of run before asking, so the question appears just for input that could be
// carried out.
QCoro::Task<void> UhfLockOperation::lockPermanently() {
    const std::optional<rfid::Membank> bank = m_membank ? m_membank->selectedBank() : std::nullopt;
    if (!m_operations.lockTagMemoryPermanently || !bank || !m_passwordField->validate()) {
        co_return;
    }
    // Bank and password are copied at the moment of the press. Changing the combo box or the field
    // while the question is open does not alter what gets locked.
    const rfid::Membank membank = *bank;
    const QString password = m_passwordField->text();
    const QPointer<UhfLockOperation> self(this);
    PressAction confirm{[self, membank, password] {
                            // The screen may be gone by the time the action runs. The operation
                            // itself was tested above and m_operations is not modified after
                            // construction, so it is not tested again.
                            if (self) {
                                rfid::startDetached(
                                    self->m_operations.lockTagMemoryPermanently(membank, password),
                                    QStringLiteral("locking UHF tag memory permanently"));
                            }
                        },
                        QStringLiteral("Lock"), icons::lock()};
    QString message =
        QStringLiteral("You are about to lock the tag  permanently.\nThis action is irreversible!");
    auto asked = askBeforeIrreversible(this, std::move(confirm), std::move(message));
    co_await asked;
}

}  // namespace tagbench::ui
