#pragma once

#include <QAbstractProxyModel>
#include <optional>
#include <string>
#include <vector>

#include "ui/inventory/kept_width_histogram.h"

namespace tagbench::ui {

class InventoryTableModel;

// Filters and sorts the inventory rows for the table. A row is kept when its cell texts, joined
// and in lower case, contain the filter in lower case (a match may run across two cells); rows
// sort with the rows' own column comparison, equal rows in the service's order.
//
// Built for tables of 100,000 rows that change many times a second. The order of all rows is kept
// whatever the filter, so a filter change never sorts: it checks rows (a narrower filter only the
// kept rows, a wider one only the hidden rows) and walks the order once. A batch of new or changed
// rows re-checks and re-places only those rows, by binary search in the kept order. The widest
// cell texts of the kept rows are counted per width as rows come and go, so the column proportions
// cost the same at any table length.
class InventoryFilterProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit InventoryFilterProxy(InventoryTableModel* source, QObject* parent = nullptr);

    void setFilterText(const QString& text);
    QString filterText() const { return m_filter; }

    // Sorts by the shown column at `column`, or restores the service's order without one.
    void sortBy(std::optional<int> column, bool ascending);

    // Widest rendered text of each column among the header and the kept rows.
    QList<int> keptColumnWidths() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void rebuildAll();
    void onSourceAboutToBeReset();
    void onSourceReset();
    void onSourceRowsInserted(const QModelIndex& parent, int first, int last);
    void onSourceRowsRenewed(const std::vector<int>& rows);
    void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                             const QList<int>& roles);

    bool sorted() const;
    bool matches(int sourceRow) const;
    // True when row a is shown before row b.
    bool before(int a, int b) const;
    void sortAll();
    // Sorts the order by the rows' sort numbers; false, leaving it as it was, when a row has none.
    bool sortByNumbers();
    // Moves the given rows (ascending source order) to their places in the kept order.
    void placeRows(const std::vector<int>& rows);
    void setKept(int sourceRow, bool kept);
    // Works out the row's search text and takes its cell widths into the tally.
    void measure(int sourceRow);
    // Shows the kept rows in the kept order, telling the views as one change of layout.
    void relayout();
    void refreshLines(const std::vector<int>& sourceRows);

    InventoryTableModel* m_source;
    QString m_filter;
    QString m_filterLower;
    // The same in UTF-8, as the search texts are kept.
    std::string m_filterNeedle;
    std::optional<int> m_sortColumn;
    bool m_ascending = true;

    // Every source row, in shown order (the service's order when unsorted).
    std::vector<int> m_order;
    // The kept rows in shown order: line -> source row.
    std::vector<int> m_lines;
    // Source row -> line, or -1 when the filter hides it.
    std::vector<int> m_lineOf;
    std::vector<char> m_kept;
    // New rows waiting for the end of the source's update to be checked and placed.
    std::vector<int> m_arrived;
    // Scratch space of placeRows and relayout, kept to spare an allocation per batch.
    std::vector<int> m_scratch;
    std::vector<char> m_marks;

    // Filled when the column proportions are first asked for, then kept in step row by row.
    mutable KeptWidthHistogram m_widths;
    mutable bool m_widthsStale = true;
};

}  // namespace tagbench::ui
