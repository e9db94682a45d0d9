/*
 * Stores the cell widths of the rows in one flat array, a block of one int per column for each
 * row, and beside it a count per column and width. Nothing here records which rows are counted, so
 * the caller must pair each count() with one uncount() and pass the right flag to setWidths().
 */
#include "ui/inventory/kept_width_histogram.h"

#include <algorithm>

namespace tagbench::ui {

void KeptWidthHistogram::reset(int columns, int rows) {
    m_columns = std::max(0, columns);
    m_rowWidths.assign(static_cast<size_t>(rows) * m_columns, 0);
    m_tally.assign(static_cast<size_t>(m_columns), {});
}

void KeptWidthHistogram::addRows(int rows) {
    m_rowWidths.resize(m_rowWidths.size() + static_cast<size_t>(rows) * m_columns, 0);
}

void KeptWidthHistogram::setWidths(int row, const QList<int>& widths, bool counted) {
    // The old widths must leave the tally before they are overwritten, since uncount() reads them
    // from the row: going from 5 to 9 takes one off slot 5 and adds one to slot 9.
    if (counted) {
        uncount(row);
    }
    int* stored = widthsOf(row);
    for (int c = 0; c < m_columns; ++c) {
        stored[c] = std::max(0, widths.value(c));
    }
    if (counted) {
        count(row);
    }
}

void KeptWidthHistogram::count(int row) {
    tally(row, 1);
}

void KeptWidthHistogram::uncount(int row) {
    tally(row, -1);
}

void KeptWidthHistogram::tally(int row, int step) {
    const int* widths = widthsOf(row);
    for (int c = 0; c < m_columns; ++c) {
        std::vector<int>& counts = m_tally[static_cast<size_t>(c)];
        const auto width = static_cast<size_t>(widths[c]);
        if (width >= counts.size()) {
            counts.resize(width + 1, 0);
        }
        counts[width] += step;
    }
}

int KeptWidthHistogram::widest(int column) const {
    std::vector<int>& counts = m_tally[static_cast<size_t>(column)];
    // Widths nobody has any more are dropped from the top, so the next look starts lower.
    while (!counts.empty() && counts.back() == 0) {
        counts.pop_back();
    }
    return counts.empty() ? 0 : static_cast<int>(counts.size()) - 1;
}

}  // namespace tagbench::ui
