/*
 * Draws a cell straight from the model's data: the selection band first, then the display text
 * with m_pattern highlighted. The column's header text decides where a long text is cut.
 */
#include "ui/inventory/inventory_cell_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/controls/text_highlighter.h"
#include "ui/inventory/column_flex.h"
#include "ui/inventory/inventory_table_model.h"

namespace tagbench::ui {

QColor InventoryCellDelegate::selectedBackground() {
    return QColor(128, 128, 128, 128);
}

void InventoryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (index.data(InventoryTableModel::SelectedRole).toBool()) {
        // Fills the whole cell, not just the padded text area, so the padding is tinted too.
        painter->fillRect(option.rect, selectedBackground());
    }
    const QRect textRect = option.rect.adjusted(kPadding, 0, -kPadding, 0);
    // The painter is shared between cells; saving it keeps this font from leaking into the next
    // one.
    painter->save();
    painter->setFont(option.font);
    paintHighlightedText(painter, textRect, index.data(Qt::DisplayRole).toString(), m_pattern,
                         option.palette, elideMode(index));
    painter->restore();
}

Qt::TextElideMode InventoryCellDelegate::elideMode(const QModelIndex& index) {
    const QString column =
        index.model() ? index.model()->headerData(index.column(), Qt::Horizontal).toString()
                      : QString();
    return elidesInTheMiddle(column) ? Qt::ElideMiddle : Qt::ElideRight;
}

QSize InventoryCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    // Padding counts on both sides, so a text 50 pixels wide asks for 66.
    return {metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kPadding,
            metrics.height() + 2 * kPadding};
}

}  // namespace tagbench::ui
