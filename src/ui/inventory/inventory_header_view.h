#pragma once

#include <QHeaderView>
#include <optional>

namespace tagbench::ui {

// The table's header band: each column name cut with an ellipsis and, on the sort column, an
// 18-pixel arrow up (ascending) or down (descending). Sorting itself is the table's business; the
// header only shows it and reports taps through sectionClicked.
class InventoryHeaderView : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kArrowSize = 18;
    static constexpr int kPadding = 8;

    explicit InventoryHeaderView(QWidget* parent = nullptr);

    void setSortMark(std::optional<int> column, bool ascending);
    std::optional<int> sortMarkColumn() const { return m_column; }
    bool sortMarkAscending() const { return m_ascending; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    std::optional<int> m_column;
    bool m_ascending = false;
};

}  // namespace tagbench::ui
