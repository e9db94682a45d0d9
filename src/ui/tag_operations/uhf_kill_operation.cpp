/*
 * Takes a kill password, asks for confirmation and then runs the kill operation it was given. One
 * press goes through two detached tasks: killTag checks the field and puts the question, and the
 * question's action starts the kill itself.
 */
#include "ui/tag_operations/uhf_kill_operation.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "rfid/detached_task.h"
#include "ui/controls/icons.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/question_dialog.h"
#include "ui/tag_operations/tag_operation_fields.h"
#include "ui/tag_operations/warning_button.h"

namespace tagbench::ui {

UhfKillOperation::UhfKillOperation(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_passwordField(centred(hexField(QStringLiteral("Enter Kill Password"), 8, this))),
      m_killButton(new WarningButton(QStringLiteral("Kill Tag"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plainLabel(QStringLiteral("Password:"), this));
    layout->addWidget(m_passwordField);
    layout->addWidget(m_killButton);
    layout->addStretch();

    m_passwordField->setRule(passwordRule(QStringLiteral("Please enter Kill Password")));
    connect(m_killButton, &QPushButton::clicked, this,
            [this] { rfid::startDetached(killTag(), QStringLiteral("killing UHF tag")); });
}

// Stops at the field's own message when the password breaks its rule, so the question appears only
// for a password that passed.
QCoro::Task<void> UhfKillOperation::killTag() {
    if (!m_passwordField->validate()) {
        co_return;
    }
    // Copied at the press, so the confirmed kill uses the password that was checked, whatever the
    // field holds later.
    const QString password = m_passwordField->text();
    const QPointer<UhfKillOperation> self(this);
    // The screen may be gone when this runs, so it is reached through the guarded pointer; with no
    // screen or no kill operation supplied, confirming does nothing.
    PressAction confirm{[self, password] {
                            if (self && self->m_operations.killTag) {
                                rfid::startDetached(self->m_operations.killTag(password),
                                                    QStringLiteral("killing UHF tag"));
                            }
                        },
                        QStringLiteral("Kill"), icons::deleteForever()};
    QString message =
        QStringLiteral("You are about to kill the tag .\nThis action is irreversible!");
    auto asked = askBeforeIrreversible(this, std::move(confirm), std::move(message));
    co_await asked;
}

}  // namespace tagbench::ui
