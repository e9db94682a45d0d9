#include "ui/main/main_shortcuts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>

#include "ui/controls/scaffold_dialog.h"

namespace tagbench::ui {

namespace {

// Lets the window's keys through to their shortcuts wherever the focus is in the window. A
// field that has its own meaning for a key (Ctrl+E and Ctrl+K move and cut in a line edit)
// would otherwise take it first, and the key would do nothing the operator expects.
class WindowKeys : public QObject {
public:
    explicit WindowKeys(QWidget* scope) : QObject(scope), m_scope(scope) {
        setObjectName(kName);
        qApp->installEventFilter(this);
    }

    static WindowKeys* of(QWidget* scope) {
        // Found by its name: the class has no meta-object of its own to find it by.
        QObject* keys = scope->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        return keys != nullptr ? static_cast<WindowKeys*>(keys) : new WindowKeys(scope);
    }

    void add(const QKeySequence& keys) { m_keys.append(keys); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != m_scope && !m_scope->isAncestorOf(widget)) {
            return false;
        }
        // A dialog over the window keeps its fields' own keys.
        if (ScaffoldDialog::shownOver(m_scope) != nullptr) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!m_keys.contains(QKeySequence(key->keyCombination()))) {
            return false;
        }
        event->ignore();
        return true;
    }

private:
    static constexpr auto kName = "tagbenchWindowKeys";

    QWidget* m_scope;
    QList<QKeySequence> m_keys;
};

// The key runs the action unless a dialog lies over the window.
void addShortcut(QWidget* scope, const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, scope);
    shortcut->setContext(Qt::WindowShortcut);
    WindowKeys::of(scope)->add(keys);
    QObject::connect(shortcut, &QShortcut::activated, scope, [scope, action = std::move(action)] {
        if (ScaffoldDialog::shownOver(scope) == nullptr) {
            action();
        }
    });
}

bool usable(const QWidget* widget) {
    return widget != nullptr && widget->isVisible() && widget->isEnabled();
}

}  // namespace

QString shortcutTooltip(const QString& text, const QKeySequence& keys) {
    return text + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

void bindShortcut(QWidget* scope, const QKeySequence& keys, QWidget* target, const QString& tooltip,
                  std::function<void()> action) {
    target->setToolTip(shortcutTooltip(tooltip, keys));
    QPointer<QWidget> guarded(target);
    addShortcut(scope, keys, [guarded, action = std::move(action)] {
        if (usable(guarded)) {
            action();
        }
    });
}

void bindShortcut(QWidget* scope, const QKeySequence& keys, QAbstractButton* button,
                  const QString& tooltip) {
    bindShortcut(scope, keys, QList<QAbstractButton*>{button}, tooltip);
}

void bindShortcut(QWidget* scope, const QKeySequence& keys, const QList<QAbstractButton*>& buttons,
                  const QString& tooltip) {
    QList<QPointer<QAbstractButton>> guarded;
    for (QAbstractButton* button : buttons) {
        button->setToolTip(shortcutTooltip(tooltip, keys));
        guarded.append(button);
    }
    addShortcut(scope, keys, [guarded] {
        for (const QPointer<QAbstractButton>& button : guarded) {
            if (usable(button)) {
                button->click();
                return;
            }
        }
    });
}

}  // namespace tagbench::ui
