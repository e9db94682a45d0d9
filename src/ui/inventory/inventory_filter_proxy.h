#pragma once

#include <QSortFilterProxyModel>
#include <optional>
#include <vector>

namespace tagbench {

class InventoryTableModel;

// Filters and sorts the inventory rows for the table. A row is kept when its cell texts, joined
// and in lower case, contain the filter in lower case (a match may run across two cells); rows
// sort with the rows' own column comparison. The proxy follows appended and changed rows on its
// own, so a new batch re-sorts and re-filters only the rows it touched.
class InventoryFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit InventoryFilterProxy(InventoryTableModel* source, QObject* parent = nullptr);

    void setFilterText(const QString& text);
    QString filterText() const { return m_filter; }

    // Sorts by the shown column at `column`, or restores the service's order without one.
    void sortBy(std::optional<int> column, bool ascending);

    // Widest rendered text of each column among the header and the kept rows.
    QList<int> keptColumnWidths() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    InventoryTableModel* m_source;
    QString m_filter;
    QString m_filterLower;
    // The last filter verdict per source row. The proxy asks again for every row it must
    // (appended, changed, all on a new filter or a reset), so the verdicts are always current
    // once its mapping is built.
    mutable std::vector<char> m_kept;
};

}  // namespace tagbench
