#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>

class QAbstractButton;
class QWidget;

namespace tagbench::ui {

// A window-wide key for a button: it presses the button only when the operator could (shown,
// enabled) and never while a dialog lies over the window. The button's tooltip names the key.
void bindShortcut(QWidget* scope, const QKeySequence& keys, QAbstractButton* button,
                  const QString& tooltip);
// The same for any action on a widget, run under the same conditions.
void bindShortcut(QWidget* scope, const QKeySequence& keys, QWidget* target, const QString& tooltip,
                  std::function<void()> action);

// The tooltip text for a key: "Clear the table (Ctrl+L)".
QString shortcutTooltip(const QString& text, const QKeySequence& keys);

}  // namespace tagbench::ui
