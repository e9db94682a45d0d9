/*
 * Paints a table's column names and, in the marked column, a sort arrow beside the name. The mark
 * is state set from outside: setSortMark stores it and requests a repaint, and paintSection
 * compares it with the section being drawn. Names and their widths come from the attached model's
 * header data, so without a model a section stays unpainted.
 */
#include "ui/inventory/inventory_header_view.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>

namespace tagbench::ui {

InventoryHeaderView::InventoryHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    // Qt's own indicator stays off because paintSection draws the arrow itself.
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setStretchLastSection(false);
    setMinimumSectionSize(1);
}

void InventoryHeaderView::setSortMark(std::optional<int> column, bool ascending) {
    if (column == m_column && ascending == m_ascending) {
        return;
    }
    m_column = column;
    m_ascending = ascending;
    viewport()->update();
}

void InventoryHeaderView::paintSection(QPainter* painter, const QRect& rect,
                                       int logicalIndex) const {
    if (!rect.isValid() || !model()) {
        return;
    }
    painter->save();
    painter->setFont(font());
    QRect textRect = rect.adjusted(kPadding, 0, -kPadding, 0);
    const bool marked = m_column == logicalIndex;
    QRect arrowRect;
    if (marked) {
        arrowRect = QRect(0, 0, kArrowSize, kArrowSize);
        // The arrow follows the name but is held back at the right edge. In a section spanning 0
        // to 99 the text area is 8 to 91: a 30-pixel name puts the arrow at 38, a 200-pixel name
        // at 91 - 18 = 73, and the text then ends at 72.
        const int left = std::min(
            textRect.left() + fontMetrics().horizontalAdvance(
                                  model()->headerData(logicalIndex, orientation()).toString()),
            textRect.right() - kArrowSize);
        arrowRect.moveTopLeft({std::max(textRect.left(), left), 0});
        arrowRect.moveTop(rect.center().y() - kArrowSize / 2);
        textRect.setRight(arrowRect.left() - 1);
    }
    const QString name = model()->headerData(logicalIndex, orientation()).toString();
    painter->setPen(palette().color(QPalette::WindowText));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      fontMetrics().elidedText(name, Qt::ElideRight, textRect.width()));
    if (marked) {
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = arrowRect;
        style()->drawPrimitive(
            m_ascending ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow,
            painter, this);
    }
    painter->restore();
}

QSize InventoryHeaderView::sectionSizeFromContents(int logicalIndex) const {
    const QFontMetrics metrics(font());
    const QString name =
        model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    // Arrow room is counted whether or not the column is marked, so moving the mark leaves the
    // size as it is.
    return {metrics.horizontalAdvance(name) + 2 * kPadding + kArrowSize,
            std::max(metrics.height(), kArrowSize) + 2 * kPadding};
}

}  // namespace tagbench::ui
