#include "ui/controls/drop_down_names.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace tagbench::ui {

namespace {

// A drop-down as the widgets' own accessible drop-down shows it (the list and an editable
// drop-down's field as children, opening and closing as actions), with its name kept apart
// from its value.
class DropDownAccessible : public QAccessibleWidget {
public:
    explicit DropDownAccessible(QComboBox* dropDown)
        : QAccessibleWidget(dropDown, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return dropDown()->currentText();
        }
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return dropDown()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0) {
            return QAccessible::queryAccessibleInterface(dropDown()->view());
        }
        if (index == 1 && dropDown()->isEditable()) {
            return QAccessible::queryAccessibleInterface(dropDown()->lineEdit());
        }
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        if (child->object() == dropDown()->view()) {
            return 0;
        }
        if (dropDown()->isEditable() && child->object() == dropDown()->lineEdit()) {
            return 1;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            return;
        }
        if (dropDown()->view()->isVisible()) {
            dropDown()->hidePopup();
        } else {
            dropDown()->showPopup();
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* dropDown() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* dropDownFactory(const QString&, QObject* object) {
    // Asked with the most derived class name first, so a drop-down of a class of ours is met too.
    if (auto* dropDown = qobject_cast<QComboBox*>(object)) {
        return new DropDownAccessible(dropDown);
    }
    return nullptr;
}

}  // namespace

void installDropDownNames() {
    static const bool installed = [] {
        QAccessible::installFactory(&dropDownFactory);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace tagbench::ui
