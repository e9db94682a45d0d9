/*
 * Draws table cells and works out their preferred size from the display text, holding no state but
 * the filter pattern set through setPattern.
 */
#include "ui/inventory/inventory_cell_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/controls/text_highlighter.h"
#include "ui/inventory/inventory_table_model.h"

namespace tagbench::ui {

QColor InventoryCellDelegate::selectedBackground() {
    return QColor(128, 128, 128, 128);
}

// The band is filled first so that the text stays on top of it. The font change is undone by
// restore, because a view hands one painter to cell after cell.
void InventoryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (index.data(InventoryTableModel::SelectedRole).toBool()) {
        painter->fillRect(option.rect, selectedBackground());
    }
    const QRect textRect = option.rect.adjusted(kPadding, 0, -kPadding, 0);
    painter->save();
    painter->setFont(option.font);
    paintHighlightedText(painter, textRect, index.data(Qt::DisplayRole).toString(), m_pattern,
                         option.palette);
    painter->restore();
}

QSize InventoryCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    // Padding counts on both sides: a text 50 pixels wide asks for 66.
    return {metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kPadding,
            metrics.height() + 2 * kPadding};
}

}  // namespace tagbench::ui
