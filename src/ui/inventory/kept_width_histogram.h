#pragma once

#include <QList>
#include <vector>

namespace tagbench::ui {

// The widest cell of each column among a changing set of rows. Every row's cell widths are kept,
// and the counted rows are tallied per column and width, so counting a row in or out costs one
// step per column and the widest width is read off the top of the tally, whatever the number of
// rows.
class KeptWidthHistogram {
public:
    // Forgets every row and tally; rows get widths of 0 until set.
    void reset(int columns, int rows);
    void addRows(int rows);
    int columns() const { return m_columns; }

    // Replaces a row's widths, keeping the tally right when the row is counted.
    void setWidths(int row, const QList<int>& widths, bool counted);
    void count(int row);
    void uncount(int row);

    // Widest width among the counted rows of the column; 0 without any.
    int widest(int column) const;

private:
    int* widthsOf(int row) { return m_rowWidths.data() + static_cast<size_t>(row) * m_columns; }
    void tally(int row, int step);

    int m_columns = 0;
    std::vector<int> m_rowWidths;
    // Per column: number of counted rows of each width.
    mutable std::vector<std::vector<int>> m_tally;
};

}  // namespace tagbench::ui
