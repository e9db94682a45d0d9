#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tagbench::ui {

// One button of the question dialog.
struct PressAction {
    std::function<void()> onPressed;
    QString tooltip;
    std::optional<QIcon> icon;
};

// Asks "Are you sure?" with the message, a cancel button (a cross unless it brings its own icon)
// and a confirm button (a check mark unless it brings its own icon). A pressed button runs its
// action and closes the dialog. Result: true when one of the two buttons was pressed, false when
// the dialog was closed otherwise (Escape, closing the window).
QCoro::Task<bool> showQuestionDialog(QWidget* context, PressAction confirm, PressAction cancel,
                                     QString message);

// The question before an action that cannot be undone: `confirm` and a "Cancel" button that runs
// nothing.
QCoro::Task<bool> askBeforeIrreversible(QWidget* context, PressAction confirm, QString message);

}  // namespace tagbench::ui
