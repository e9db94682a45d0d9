/*
 * Declares a screen whose two changes share one current password field but have separate new and
 * repeat fields. The caller supplies the actual tag access as two functions in Operations, so the
 * widget itself only collects and checks input.
 */
#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

namespace tagbench::ui {

class ValidatedTextField;

// Changes the access or the kill password of the selected UHF tag; both need the current access
// password, and each new password is typed twice.
class UhfPasswordOperations : public TagOperationDisplay {
    Q_OBJECT
public:
    // Either function may be left empty, which disables its button. The strings are taken by
    // value, so a coroutine behind the function keeps its own copies after the click handler has
    // returned.
    struct Operations {
        std::function<QCoro::Task<void>(QString password, QString newPassword)> changeLockPassword;
        std::function<QCoro::Task<void>(QString password, QString newPassword)> changeKillPassword;
    };

    explicit UhfPasswordOperations(Operations operations, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("PWD"); }

    ValidatedTextField* currentPasswordField() const { return m_current; }
    ValidatedTextField* newAccessPasswordField() const { return m_newAccess; }
    ValidatedTextField* repeatAccessPasswordField() const { return m_repeatAccess; }
    ValidatedTextField* newKillPasswordField() const { return m_newKill; }
    ValidatedTextField* repeatKillPasswordField() const { return m_repeatKill; }
    QPushButton* changeAccessButton() const { return m_changeAccess; }
    QPushButton* changeKillButton() const { return m_changeKill; }

private:
    using Change = std::function<QCoro::Task<void>(QString password, QString newPassword)>;

    void change(const Change& call, ValidatedTextField* newPassword, ValidatedTextField* repeat,
                const QString& what);

    Operations m_operations;
    // Members are initialised in the order declared here, whatever the constructor's list says.
    // Each new password field must stay above its repeat field, whose rule is given the pointer to
    // it.
    ValidatedTextField* m_current;
    ValidatedTextField* m_newAccess;
    ValidatedTextField* m_repeatAccess;
    ValidatedTextField* m_newKill;
    ValidatedTextField* m_repeatKill;
    QPushButton* m_changeAccess;
    QPushButton* m_changeKill;
};

}  // namespace tagbench::ui
