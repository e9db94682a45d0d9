#include "ui/controls/tab_order.h"

#include <QLayout>
#include <QList>
#include <QScrollArea>
#include <QWidget>

namespace tagbench::ui {

namespace {

void collect(QWidget* widget, QList<QWidget*>& order);

void collectLayout(QLayout* layout, QList<QWidget*>& order) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            collect(widget, order);
        } else if (QLayout* inner = item->layout()) {
            collectLayout(inner, order);
        }
    }
}

void collect(QWidget* widget, QList<QWidget*>& order) {
    // A scroll area is a frame around its content, which holds the tab stops.
    if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
        if (scroll->widget() != nullptr) {
            collect(scroll->widget(), order);
        }
        return;
    }
    if (widget->focusProxy() == nullptr && (widget->focusPolicy() & Qt::TabFocus) != 0) {
        // A tab stop's own parts (a spin box's editor, a view's scroll bars) are its business.
        order.append(widget);
        return;
    }
    if (QLayout* layout = widget->layout()) {
        collectLayout(layout, order);
        // Children the layout does not hold (an overlay, a popup) keep their place.
        return;
    }
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget != nullptr && !childWidget->isWindow()) {
            collect(childWidget, order);
        }
    }
}

}  // namespace

void orderTabsAsLaidOut(QWidget* root) {
    QList<QWidget*> order;
    collect(root, order);
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

}  // namespace tagbench::ui
