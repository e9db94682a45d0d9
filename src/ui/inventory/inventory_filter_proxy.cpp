#include "ui/inventory/inventory_filter_proxy.h"

#include <algorithm>

#include "ui/inventory/inventory_table_model.h"

namespace tagbench {

InventoryFilterProxy::InventoryFilterProxy(InventoryTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setDynamicSortFilter(true);
    setSourceModel(source);
}

void InventoryFilterProxy::setFilterText(const QString& text) {
    if (text == m_filter) {
        return;
    }
    m_filter = text;
    m_filterLower = text.toLower();
    invalidateFilter();
}

void InventoryFilterProxy::sortBy(std::optional<int> column, bool ascending) {
    if (column) {
        sort(*column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else {
        sort(-1);
    }
}

bool InventoryFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid()) {
        return false;
    }
    const bool kept =
        m_filterLower.isEmpty() || m_source->searchText(sourceRow).contains(m_filterLower);
    const size_t at = static_cast<size_t>(sourceRow);
    if (at >= m_kept.size()) {
        m_kept.resize(std::max(at + 1, static_cast<size_t>(m_source->rowCount())), 1);
    }
    m_kept[at] = kept;
    return kept;
}

bool InventoryFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QString& column = m_source->columns()[left.column()];
    return m_source->rowAt(left.row())->compareTo(*m_source->rowAt(right.row()), column) < 0;
}

QList<int> InventoryFilterProxy::keptColumnWidths() const {
    const int columns = m_source->columnCount();
    QList<int> widths;
    widths.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        widths.append(m_source->headerWidth(c));
    }
    // Builds the mapping if the proxy has not yet, which brings the verdicts up to date.
    const int keptRows = rowCount();
    const int rows = m_source->rowCount();
    if (columns == 0 || keptRows == 0) {
        return widths;
    }
    const bool all = keptRows == rows;
    for (int r = 0; r < rows; ++r) {
        if (!all && (static_cast<size_t>(r) >= m_kept.size() || !m_kept[static_cast<size_t>(r)])) {
            continue;
        }
        const QList<int>& cells = m_source->cellWidths(r);
        for (int c = 0; c < columns; ++c) {
            widths[c] = std::max(widths[c], cells[c]);
        }
    }
    return widths;
}

}  // namespace tagbench
