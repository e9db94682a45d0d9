#pragma once

#include <QStyledItemDelegate>

namespace tagbench::ui {

// Paints one table cell: the selected row's grey band, then the text with the filter's matches
// highlighted, cut with an ellipsis, 8 pixels in from both sides. Painting instead of a widget per
// cell keeps tens of thousands of rows cheap.
class InventoryCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kPadding = 8;

    void setPattern(const QString& pattern) { m_pattern = pattern; }
    QString pattern() const { return m_pattern; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a cell's text is cut when too long: tag numbers in the middle, the rest at the end.
    static Qt::TextElideMode elideMode(const QModelIndex& index);

    // The background of the selected row: grey at half opacity.
    static QColor selectedBackground();

private:
    QString m_pattern;
};

}  // namespace tagbench::ui
