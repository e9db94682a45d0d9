/*
 * Locks a page, or its block lock, for good after asking the operator. Both buttons go through
 * confirmLock(), which differs only in the function and the texts it is given. The page number
 * follows the text field through m_page and is copied into the dialog's action, so the lock
 * applies to the number that was validated.
 */
#include "ui/tag_operations/ntag_lock_operation.h"

#include <QFormLayout>
#include <QLineEdit>

#include "rfid/detached_task.h"
#include "ui/config/validated_text_field.h"
#include "ui/controls/icons.h"
#include "ui/controls/question_dialog.h"
#include "ui/tag_operations/tag_operation_fields.h"
#include "ui/tag_operations/warning_button.h"

namespace tagbench::ui {

namespace {

// Nine digits always fit an int: a long number must not turn into page 0 and lock that.
constexpr int kPageDigits = 9;

}  // namespace

// Each button works only if its lock function was supplied. There is deliberately no default
// button here, as the base class asks for screens whose actions cannot be undone.
NTagLockOperation::NTagLockOperation(Operations operations, QWidget* parent)
    : TagOperationDisplay(parent),
      m_operations(std::move(operations)),
      m_pageField(digitsField(QStringLiteral("Enter page number"), QString(), this)),
      m_lockPage(new WarningButton(QStringLiteral("Permanently lock page"), this)),
      m_lockBlockLock(new WarningButton(QStringLiteral("Permanently lock block lock"), this)) {
    m_pageField->setObjectName(QStringLiteral("pageField"));
    // The largest entry is then 999999999, below the int limit of 2147483647, so every run of
    // digits the field accepts converts.
    m_pageField->lineEdit()->setMaxLength(kPageDigits);
    // Only empty text needs refusing here, since the digit filter and the length limit take care
    // of the rest.
    m_pageField->setRule([](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return QStringLiteral("Page must not be empty");
        }
        return std::nullopt;
    });
    m_lockPage->setObjectName(QStringLiteral("lockPageButton"));
    m_lockPage->setEnabled(bool(m_operations.lockNTagPagePermanently));
    m_lockBlockLock->setObjectName(QStringLiteral("lockBlockLockButton"));
    m_lockBlockLock->setEnabled(bool(m_operations.lockNTagBlockLockPermanently));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Page:"), m_pageField);
    form->addRow(m_lockPage);
    form->addRow(m_lockBlockLock);

    // With this filter and limit, only an empty field falls back to 0, and confirmLock() refuses
    // an empty field before m_page is used. A typed 0 also gives 0 and is accepted as a page.
    connect(m_pageField, &ValidatedTextField::textChanged, this,
            [this](const QString& text) { m_page = decimalValue(text).value_or(0); });
    connect(m_lockPage, &QPushButton::clicked, this, [this] {
        rfid::startDetached(
            confirmLock(m_operations.lockNTagPagePermanently,
                        QStringLiteral("You are about to lock the page "
                                       "permanently.\nThis action is irreversible!"),
                        QStringLiteral("Locking an NTAG page")),
            QStringLiteral("Asking to lock an NTAG page"));
    });
    connect(m_lockBlockLock, &QPushButton::clicked, this, [this] {
        rfid::startDetached(
            confirmLock(m_operations.lockNTagBlockLockPermanently,
                        QStringLiteral("You are about to lock the block lock "
                                       "permanently.\nThis action is irreversible!"),
                        QStringLiteral("Locking an NTAG block lock")),
            QStringLiteral("Asking to lock an NTAG block lock"));
    });
}

// The parameters are taken by value because the coroutine's frame must own them while the dialog
// is open; the callers pass temporaries.
QCoro::Task<void> NTagLockOperation::confirmLock(Lock lock, QString message, QString what) {
    // Checks the field before anything is asked, so an empty page shows its message and no dialog
    // opens.
    if (!m_pageField->validate() || !lock) {
        co_return;
    }
    // The dialog is modal: the page cannot change while it is open.
    const PressAction confirm{
        [lock, page = m_page, what] { rfid::startDetached(lock(page), what); },
        QStringLiteral("Lock"), icons::lock()};
    auto asking = askBeforeIrreversible(this, confirm, message);
    co_await asking;
}

}  // namespace tagbench::ui
