#pragma once

#include <optional>

namespace tagbench::ui {

// The table's sort choice: a column index into the shown columns and one direction flag shared by
// all columns. Taps on one header cycle ascending, descending, unsorted.
class TableSortState {
public:
    std::optional<int> column() const { return m_column; }
    bool ascending() const { return m_ascending; }

    void tap(int index) {
        if (m_column == index && !m_ascending) {
            m_column.reset();
            return;
        }
        m_column = index;
        m_ascending = !m_ascending;
    }

    // The column to sort by among `shownCount` columns. An index left over from a wider column set
    // means unsorted, but it is kept until the next tap.
    std::optional<int> effectiveColumn(int shownCount) const {
        if (m_column && *m_column >= 0 && *m_column < shownCount) {
            return m_column;
        }
        return std::nullopt;
    }

private:
    std::optional<int> m_column;
    bool m_ascending = false;
};

}  // namespace tagbench::ui
