/*
 * Declares the form for locking a memory bank, which reaches the reader through functions supplied
 * by its creator. The two reversible operations share one code path, while the permanent lock has
 * its own coroutine because it has to wait for an answer.
 */
#pragma once

#include <QList>
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "rfid/membank.h"
#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

namespace tagbench::ui {

class MembankComboBox;
class ValidatedTextField;

// Locks, unlocks or permanently locks one memory bank of the selected UHF tag with its access
// password. The buttons name the chosen bank; the permanent lock asks first.
class UhfLockOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    // The members have identical types and callers may fill them by position, so changing their
    // order would silently swap operations. An empty function leaves its button disabled.
    struct Operations {
        std::function<QCoro::Task<void>(rfid::Membank membank, QString password)> lockTagMemory;
        std::function<QCoro::Task<void>(rfid::Membank membank, QString password)> unlockTagMemory;
        std::function<QCoro::Task<void>(rfid::Membank membank, QString password)>
            lockTagMemoryPermanently;
    };

    // An empty bank list is accepted; the form then has no bank selector and its buttons stay
    // disabled.
    UhfLockOperation(Operations operations, QList<rfid::Membank> membanks,
                     QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("Lock"); }

    // Null when the form was built with an empty bank list.
    MembankComboBox* membankBox() const { return m_membank; }
    ValidatedTextField* passwordField() const { return m_passwordField; }
    QPushButton* lockButton() const { return m_lockButton; }
    QPushButton* unlockButton() const { return m_unlockButton; }
    QPushButton* permanentLockButton() const { return m_permanentLockButton; }

private:
    using Call = std::function<QCoro::Task<void>(rfid::Membank membank, QString password)>;

    void refreshButtons();
    // `what` describes the detached task; it plays no part in choosing the operation.
    void run(const Call& call, const QString& what);
    QCoro::Task<void> lockPermanently();

    Operations m_operations;
    // Starts as null because the constructor creates the box just when there are banks; code using
    // it has to test it first.
    MembankComboBox* m_membank = nullptr;
    ValidatedTextField* m_passwordField;
    QPushButton* m_lockButton;
    QPushButton* m_unlockButton;
    QPushButton* m_permanentLockButton;
};

}  // namespace tagbench::ui
