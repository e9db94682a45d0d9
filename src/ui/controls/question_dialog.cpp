/*
 * Shows a question in a ScaffoldDialog and suspends the coroutine until that dialog finishes or is
 * destroyed. Each button's handler sets a flag in the coroutine frame, runs the caller's action
 * and accepts the dialog; the flag is then the result. It tells that a button was pressed, not
 * which one, so the caller's work belongs in the actions.
 */
#include "ui/controls/question_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "rfid/signal_or_end.h"
#include "ui/controls/icons.h"
#include "ui/controls/outlined_icon_button.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench::ui {

namespace {

constexpr auto kTitle = "Are you sure?";

}  // namespace

// The actions and message are taken by value because the coroutine may outlive the caller's
// arguments.
QCoro::Task<bool> showQuestionDialog(QWidget* context, PressAction confirm, PressAction cancel,
                                     QString message) {
    auto* content = new QWidget;
    auto* title = plainLabel(QString::fromLatin1(kTitle), content);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    auto* text = plainLabel(message, content);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("questionMessage"));

    // Over the whole window, so that a tap outside the question closes it (unanswered) as
    // Escape does.
    QPointer<ScaffoldDialog> dialog = new ScaffoldDialog(context, content);
    dialog->setObjectName(QStringLiteral("questionDialog"));
    dialog->setWindowTitle(QString::fromLatin1(kTitle));

    bool answered = false;
    // The action runs first and may close the dialog itself; if it does not, pressing the
    // button still closes it, since the action has no handle on the dialog.
    const auto press = [&answered, dialog](const std::function<void()>& action) {
        // This wrapper is never empty, so a button whose PressAction has no action still has a
        // press handler and can close the dialog.
        return [&answered, dialog, action] {
            // Set before the action runs: if the action closes the dialog itself, the result is
            // still true.
            answered = true;
            if (action) {
                action();
            }
            if (dialog && dialog->isVisible()) {
                dialog->accept();
            }
        };
    };
    auto* cancelButton = new OutlinedIconButton(cancel.icon.value_or(icons::closeCross()),
                                                cancel.tooltip, press(cancel.onPressed), content);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto* confirmButton = new OutlinedIconButton(
        confirm.icon.value_or(icons::check()), confirm.tooltip, press(confirm.onPressed), content);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(confirmButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addLayout(buttons);

    // Subscribed before open(), so that an early finish is not missed.
    auto finished = rfid::signalOrEnd(dialog.data(), &QDialog::finished);
    dialog->open();
    co_await std::move(finished);
    // Null when the dialog was destroyed along with its window during the wait.
    if (dialog) {
        dialog->deleteLater();
    }
    co_return answered;
}

// Cancel also gives true, as it is a pressed button; only `confirm`'s own action tells that the
// operator agreed. The empty icon selects the default cross.
QCoro::Task<bool> askBeforeIrreversible(QWidget* context, PressAction confirm, QString message) {
    return showQuestionDialog(context, std::move(confirm),
                              PressAction{{}, QStringLiteral("Cancel"), std::nullopt},
                              std::move(message));
}

}  // namespace tagbench::ui
