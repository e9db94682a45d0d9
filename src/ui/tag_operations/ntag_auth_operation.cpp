/*
 * Collects a new password and an acknowledge value as hex text and passes them to the supplied
 * change function. The length and equality rules attached in the constructor are checked only when
 * the button is pressed. If they all pass, the change runs as a detached task, so the screen
 * neither waits for it nor shows its outcome.
 */
#include "ui/tag_operations/ntag_auth_operation.h"

#include <QFormLayout>
#include <QPushButton>

#include "rfid/detached_task.h"
#include "ui/config/validated_text_field.h"
#include "ui/tag_operations/tag_operation_fields.h"

namespace tagbench::ui {

namespace {

// Both lengths count hex characters, two per byte: 8 characters make a four-byte password, 4 make
// a two-byte acknowledge.
constexpr int kPasswordLength = 8;
constexpr int kAcknowledgeLength = 4;

}  // namespace

NTagAuthOperation::NTagAuthOperation(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_password(hexField(QStringLiteral("Enter new password"), kPasswordLength, this)),
      m_repeat(hexField(QStringLiteral("Repeat new password"), kPasswordLength, this)),
      m_acknowledge(hexField(QStringLiteral("Enter acknowledge value"), kAcknowledgeLength, this)),
      m_change(new QPushButton(QStringLiteral("Change password"), this)) {
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setRule(passwordRule(QStringLiteral("Please enter a password")));
    m_repeat->setObjectName(QStringLiteral("repeatPasswordField"));
    // The rule keeps a pointer to m_password and reads it at validation, so that field must exist
    // first and live as long as this one.
    m_repeat->setRule(sameAsRule(m_password, QStringLiteral("Please repeat the new password"),
                                 QStringLiteral("The passwords do not match")));
    m_acknowledge->setObjectName(QStringLiteral("acknowledgeField"));
    m_acknowledge->setRule(
        exactLengthRule(QStringLiteral("Please enter a acknowledge value"), kAcknowledgeLength,
                        QStringLiteral("The acknowledge value must be 4 characters long")));
    m_change->setObjectName(QStringLiteral("changePasswordButton"));
    m_change->setEnabled(bool(m_operations.changeNtagPassword));
    m_change->setDefault(true);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("New password:"), m_password);
    form->addRow(QStringLiteral("Repeat password:"), m_repeat);
    form->addRow(QStringLiteral("Acknowledge:"), m_acknowledge);
    form->addRow(m_change);

    connect(m_change, &QPushButton::clicked, this, &NTagAuthOperation::changePassword);
}

void NTagAuthOperation::changePassword() {
    // Validation stands first so that the field messages appear even when no change function was
    // supplied.
    if (!validateAll({m_password, m_repeat, m_acknowledge}) || !m_operations.changeNtagPassword) {
        return;
    }
    rfid::startDetached(m_operations.changeNtagPassword(m_password->text(), m_acknowledge->text()),
                        QStringLiteral("Changing the NTAG password"));
}

}  // namespace tagbench::ui
