/*
 * Wraps layout items onto as many rows as the width needs. arrange() does both the measuring for
 * heightForWidth() and the placing for setGeometry(), so both use the same row breaks. When an
 * item is added while the parent widget is visible, the layout disables itself and posts itself an
 * event; customEvent() then enables it again and runs one pass. m_deferred links the two halves
 * and keeps a batch of adds to a single pending event.
 */
#include "ui/inventory/flow_layout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace tagbench::ui {

namespace {

// Delivered after the queued shows of the widgets just added: low priority comes last.
const QEvent::Type kResumeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing,
                       RowAlignment alignment)
    : QLayout(parent),
      m_horizontalSpacing(horizontalSpacing),
      m_verticalSpacing(verticalSpacing),
      m_alignment(alignment) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items, and takeAt() returns null once the list is empty, which ends the
    // loop. Deleting a widget's item leaves the widget itself alone.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
    deferWhileShown();
}

void FlowLayout::deferWhileShown() {
    const QWidget* owner = parentWidget();
    // A layout that was already disabled is left so, because the resume event would otherwise
    // enable it against its caller's wish.
    if (m_deferred || !isEnabled() || !owner || !owner->isVisible()) {
        return;
    }
    m_deferred = true;
    setEnabled(false);
    QCoreApplication::postEvent(this, new QEvent(kResumeEvent), Qt::LowEventPriority);
}

void FlowLayout::customEvent(QEvent* event) {
    if (event->type() != kResumeEvent) {
        QLayout::customEvent(event);
        return;
    }
    m_deferred = false;
    // Enabling comes first because activate() does nothing on a disabled layout; invalidate()
    // marks it dirty so that activate() really runs a pass.
    setEnabled(true);
    invalidate();
    activate();
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    // Ownership of the item passes to the caller.
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // Rows can shrink to one item each, so the largest item decides: 80x20 and 50x30 give 80x30
    // plus margins.
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One row holding everything.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        width += hint.width() + (shown++ > 0 ? m_horizontalSpacing : 0);
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Row {
        QList<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    // Starting with one empty row keeps rows.last() valid; without visible items it is skipped
    // below.
    QList<Row> rows(1);
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        Row* row = &rows.last();
        const int spacing = row->items.isEmpty() ? 0 : m_horizontalSpacing;
        // An item wider than the area still gets a row, without an empty one before it. With width
        // 100, spacing 8 and three items of 40, the third would reach 136 and wraps.
        if (!row->items.isEmpty() && row->width + spacing + hint.width() > area.width()) {
            rows.append(Row{});
            row = &rows.last();
        }
        row->width += (row->items.isEmpty() ? 0 : m_horizontalSpacing) + hint.width();
        row->height = std::max(row->height, hint.height());
        row->items.append(item);
    }

    int y = area.top();
    bool first = true;
    for (const Row& row : rows) {
        if (row.items.isEmpty()) {
            continue;
        }
        if (!first) {
            y += m_verticalSpacing;
        }
        first = false;
        if (apply) {
            // Clamped so that an oversized item starts at the left edge instead of before it.
            const int spare = std::max(0, area.width() - row.width);
            int x = area.left();
            int gap = m_horizontalSpacing;
            switch (m_alignment) {
                case RowAlignment::start:
                    break;
                case RowAlignment::end:
                    x += spare;
                    break;
                case RowAlignment::spaceEvenly: {
                    const int openings = static_cast<int>(row.items.size()) + 1;
                    // row.width includes the normal gaps, so they are added back before sharing.
                    // Width 200 with three items of 40 and spacing 8: 200 - 136 + 16 = 80, over 4
                    // openings gives a gap of 20.
                    const int free = std::max(
                        0, area.width() - row.width +
                               m_horizontalSpacing * static_cast<int>(row.items.size() - 1));
                    gap = free / openings;
                    x += gap;
                    break;
                }
            }
            for (QLayoutItem* item : row.items) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (row.height - hint.height()) / 2), hint));
                x += hint.width() + gap;
            }
        }
        y += row.height;
    }
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

}  // namespace tagbench::ui
