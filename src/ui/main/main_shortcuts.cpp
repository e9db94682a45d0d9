/*
 * Ties a key to a widget for the whole window and names the key in its tool tip. The button
 * overload passes a click as the action to the general one, where the conditions are checked at
 * each key press.
 */
#include "ui/main/main_shortcuts.h"

#include <QAbstractButton>
#include <QPointer>
#include <QShortcut>

#include "ui/controls/scaffold_dialog.h"

namespace tagbench::ui {

QString shortcutTooltip(const QString& text, const QKeySequence& keys) {
    return text + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

void bindShortcut(QWidget* scope, const QKeySequence& keys, QWidget* target, const QString& tooltip,
                  std::function<void()> action) {
    target->setToolTip(shortcutTooltip(tooltip, keys));
    auto* shortcut = new QShortcut(keys, scope);
    shortcut->setContext(Qt::WindowShortcut);
    // The shortcut belongs to scope and may outlive the target. The guard then turns null and the
    // key does nothing, so the button overload's raw pointer is not used either.
    QPointer<QWidget> guarded(target);
    QObject::connect(shortcut, &QShortcut::activated, scope,
                     [scope, guarded, action = std::move(action)] {
                         if (guarded && guarded->isVisible() && guarded->isEnabled() &&
                             ScaffoldDialog::shownOver(scope) == nullptr) {
                             action();
                         }
                     });
}

void bindShortcut(QWidget* scope, const QKeySequence& keys, QAbstractButton* button,
                  const QString& tooltip) {
    bindShortcut(scope, keys, button, tooltip, [button] { button->click(); });
}

}  // namespace tagbench::ui
