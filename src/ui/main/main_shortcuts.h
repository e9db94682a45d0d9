#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QAbstractButton;
class QWidget;

namespace tagbench::ui {

// A window-wide key for a button: it presses the button only when the operator could (shown,
// enabled) and never while a dialog lies over the window; it works wherever the focus is in the
// window, also in a field with a meaning of its own for the key. The button's tooltip names the
// key.
void bindShortcut(QWidget* scope, const QKeySequence& keys, QAbstractButton* button,
                  const QString& tooltip);
// The same for several buttons: the key presses the first of them that the operator could.
void bindShortcut(QWidget* scope, const QKeySequence& keys, const QList<QAbstractButton*>& buttons,
                  const QString& tooltip);
// The same for any action on a widget, run under the same conditions.
void bindShortcut(QWidget* scope, const QKeySequence& keys, QWidget* target, const QString& tooltip,
                  std::function<void()> action);

// The tooltip text for a key: "Clear the table (Ctrl+L)".
QString shortcutTooltip(const QString& text, const QKeySequence& keys);

}  // namespace tagbench::ui
