/*
 * Changes a UHF tag's access password or its kill password, both on the strength of the current
 * access password. The two buttons share change, which receives the operation to run and the pair
 * of fields that belongs to it, checks them and starts the task.
 */
#include "ui/tag_operations/uhf_password_operations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "rfid/detached_task.h"
#include "ui/controls/plain_label.h"
#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

namespace {

// The rule is set here, so every field made this way refuses an empty entry with its own message.
ValidatedTextField* passwordField(const QString& hint, const QString& emptyMessage,
                                  QWidget* parent) {
    ValidatedTextField* field = centred(hexField(hint, 8, parent));
    field->setRule(passwordRule(emptyMessage));
    return field;
}

// `spoken` tells the two repeat fields apart for a screen reader; both show the same hint.
ValidatedTextField* repeatField(const ValidatedTextField* original, const QString& name,
                                const QString& spoken, QWidget* parent) {
    ValidatedTextField* field = centred(hexField(QStringLiteral("Repeat new password"), 8, parent));
    field->setObjectName(name);
    field->lineEdit()->setAccessibleName(spoken);
    // The rule keeps a pointer to the original field to compare with, so that field must exist
    // first and stay alive as long as this one is validated.
    field->setRule(sameAsRule(original, QStringLiteral("Please repeat the new password"),
                              QStringLiteral("The passwords do not match")));
    return field;
}

}  // namespace

// Members are initialised in the order the class declares them, so m_newAccess and m_newKill must
// be declared before their repeat fields, which are handed those pointers.
UhfPasswordOperations::UhfPasswordOperations(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_current(passwordField(QStringLiteral("Enter current password"),
                              QStringLiteral("The current password is required"), this)),
      m_newAccess(passwordField(QStringLiteral("Enter new password"),
                                QStringLiteral("Please enter new password"), this)),
      m_repeatAccess(repeatField(m_newAccess, QStringLiteral("repeatAccessPasswordField"),
                                 QStringLiteral("Repeat new access password"), this)),
      m_newKill(passwordField(QStringLiteral("Enter new kill password"),
                              QStringLiteral("Please enter new password"), this)),
      m_repeatKill(repeatField(m_newKill, QStringLiteral("repeatKillPasswordField"),
                               QStringLiteral("Repeat new kill password"), this)),
      m_changeAccess(new QPushButton(QStringLiteral("Change Access Password"), this)),
      m_changeKill(new QPushButton(QStringLiteral("Change Kill Password"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plainLabel(QStringLiteral("Current Access Pwd:"), this));
    layout->addWidget(m_current);
    layout->addWidget(plainLabel(QStringLiteral("New Access Pwd:"), this));
    layout->addWidget(m_newAccess);
    layout->addWidget(plainLabel(QStringLiteral("Repeat New Access Pwd:"), this));
    layout->addWidget(m_repeatAccess);
    layout->addWidget(m_changeAccess);
    layout->addWidget(plainLabel(QStringLiteral("New Kill Pwd:"), this));
    layout->addWidget(m_newKill);
    layout->addWidget(plainLabel(QStringLiteral("Repeat New Kill Pwd:"), this));
    layout->addWidget(m_repeatKill);
    layout->addWidget(m_changeKill);
    layout->addStretch();

    // An operation that was not supplied is an empty function and leaves its button disabled.
    m_changeAccess->setEnabled(static_cast<bool>(m_operations.changeLockPassword));
    m_changeKill->setEnabled(static_cast<bool>(m_operations.changeKillPassword));
    connect(m_changeAccess, &QPushButton::clicked, this, [this] {
        change(m_operations.changeLockPassword, m_newAccess, m_repeatAccess,
               QStringLiteral("changing the access password"));
    });
    connect(m_changeKill, &QPushButton::clicked, this, [this] {
        change(m_operations.changeKillPassword, m_newKill, m_repeatKill,
               QStringLiteral("changing the kill password"));
    });
}

void UhfPasswordOperations::change(const Change& call, ValidatedTextField* newPassword,
                                   ValidatedTextField* repeat, const QString& what) {
    // Only the current password and the pair being changed are validated: a new kill password can
    // be set while the access fields are still empty. The operation is tested first, so without
    // one no field shows a message.
    if (!call || !validateAll({m_current, newPassword, repeat})) {
        return;
    }
    // Both texts are read now and passed to the operation. Nothing in this class runs after the
    // task ends, so no guarded pointer to the screen is needed.
    rfid::startDetached(call(m_current->text(), newPassword->text()), what);
}

}  // namespace tagbench::ui
