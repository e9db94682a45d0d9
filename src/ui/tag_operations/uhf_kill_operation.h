/*
 * Declares the form that takes a kill password and passes it to a function supplied by its
 * creator, so the form depends on no UHF service.
 */
#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "ui/tag_operations/tag_operation_display.h"

class QPushButton;

namespace tagbench::ui {

class ValidatedTextField;

// Kills the selected UHF tag with its kill password, after asking.
class UhfKillOperation : public TagOperationDisplay {
    Q_OBJECT
public:
    struct Operations {
        // May be empty; a confirmed press then has no effect.
        std::function<QCoro::Task<void>(QString password)> killTag;
    };

    explicit UhfKillOperation(Operations operations, QWidget* parent = nullptr);

    QString tab() const override { return QStringLiteral("Kill"); }

    ValidatedTextField* passwordField() const { return m_passwordField; }
    QPushButton* killButton() const { return m_killButton; }

private:
    // Validates and asks; the operation of the same name in m_operations does the work.
    QCoro::Task<void> killTag();

    Operations m_operations;
    // Child widgets of this screen, deleted by Qt along with it.
    ValidatedTextField* m_passwordField;
    QPushButton* m_killButton;
};

}  // namespace tagbench::ui
