#include "ui/inventory/inventory_filter_proxy.h"

#include <algorithm>
#include <optional>
#include <typeinfo>
#include <utility>

#include "ui/inventory/inventory_table_model.h"

namespace tagbench::ui {

InventoryFilterProxy::InventoryFilterProxy(InventoryTableModel* source, QObject* parent)
    : QAbstractProxyModel(parent), m_source(source) {
    setSourceModel(source);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
            &InventoryFilterProxy::onSourceAboutToBeReset);
    connect(source, &QAbstractItemModel::modelReset, this, &InventoryFilterProxy::onSourceReset);
    connect(source, &QAbstractItemModel::rowsInserted, this,
            &InventoryFilterProxy::onSourceRowsInserted);
    connect(source, &InventoryTableModel::rowsRenewed, this,
            &InventoryFilterProxy::onSourceRowsRenewed);
    connect(source, &QAbstractItemModel::dataChanged, this,
            &InventoryFilterProxy::onSourceDataChanged);
    // New widths for every row: measured again on the next look.
    connect(source, &InventoryTableModel::measureFontChanged, this,
            [this] { m_widthsStale = true; });
    rebuildAll();
}

// --- The source's changes ----------------------------------------------------------------------

void InventoryFilterProxy::rebuildAll() {
    const int rows = m_source->rowCount();
    // Rows are measured when the column proportions are next due.
    m_widthsStale = true;
    // With the stale flag set, the setKept() calls below leave the width tally alone, which is
    // still sized for the old rows.
    m_kept.assign(static_cast<size_t>(rows), 0);
    for (int r = 0; r < rows; ++r) {
        setKept(r, matches(r));
    }
    m_arrived.clear();
    sortAll();
    m_lines.clear();
    m_lineOf.assign(static_cast<size_t>(rows), -1);
    // Fills both directions of the mapping at once. With m_order {2, 0, 1} and row 0 hidden,
    // m_lines becomes {2, 1} and m_lineOf {-1, 1, 0}.
    for (int row : m_order) {
        if (m_kept[static_cast<size_t>(row)]) {
            m_lineOf[static_cast<size_t>(row)] = static_cast<int>(m_lines.size());
            m_lines.push_back(row);
        }
    }
}

// Opens the reset while the old lines are still in place; onSourceReset() rebuilds them and closes
// it.
void InventoryFilterProxy::onSourceAboutToBeReset() {
    beginResetModel();
}

void InventoryFilterProxy::onSourceReset() {
    rebuildAll();
    endResetModel();
}

// The arrays grow at their end, so this relies on the source appending: 100 rows plus an insertion
// from 100 to 102 gives 103 entries. The new rows start neither kept nor in m_order, so rowCount()
// does not change here and the views are told nothing until rowsRenewed.
void InventoryFilterProxy::onSourceRowsInserted(const QModelIndex& parent, int first, int last) {
    if (parent.isValid()) {
        return;
    }
    // Checked and placed with the renewed rows of the same update, which the source reports last.
    const auto added = static_cast<size_t>(last - first + 1);
    m_kept.resize(m_kept.size() + added, 0);
    m_lineOf.resize(m_lineOf.size() + added, -1);
    if (!m_widthsStale) {
        m_widths.addRows(static_cast<int>(added));
    }
    for (int row = first; row <= last; ++row) {
        m_arrived.push_back(row);
    }
}

void InventoryFilterProxy::onSourceRowsRenewed(const std::vector<int>& renewed) {
    std::vector<int> arrived;
    arrived.swap(m_arrived);
    if (renewed.empty() && arrived.empty()) {
        return;
    }
    // The texts of new and renewed rows are worked out now, a batch at a time, rather than all at
    // once when a filter is typed or the column proportions are due.
    bool keptChanged = false;
    for (int row : renewed) {
        // Judged before setKept() overwrites the old flag. A flip in either direction adds or
        // removes a line, which a plain dataChanged cannot express.
        const bool kept = matches(row);
        keptChanged = keptChanged || kept != static_cast<bool>(m_kept[static_cast<size_t>(row)]);
        measure(row);
        setKept(row, kept);
    }
    for (int row : arrived) {
        measure(row);
        setKept(row, matches(row));
    }
    std::vector<int> touched = renewed;
    touched.insert(touched.end(), arrived.begin(), arrived.end());

    // A renewed row may have a new sort value, so its line can move even when no flag flipped. The
    // layout change also makes the views read the new texts.
    if (sorted()) {
        placeRows(touched);
        relayout();
        return;
    }
    // Unsorted, the order is the service's: new rows go to the end.
    m_order.insert(m_order.end(), arrived.begin(), arrived.end());
    if (keptChanged) {
        relayout();
        return;
    }
    refreshLines(renewed);
    std::vector<int> shown;
    for (int row : arrived) {
        if (m_kept[static_cast<size_t>(row)]) {
            shown.push_back(row);
        }
    }
    if (!shown.empty()) {
        const int first = static_cast<int>(m_lines.size());
        // Announced before m_lines grows, as Qt wants the row count to change between begin and
        // end. With 5 lines and 2 arrivals to show, the span is 5 to 6.
        beginInsertRows({}, first, first + static_cast<int>(shown.size()) - 1);
        for (int row : shown) {
            m_lineOf[static_cast<size_t>(row)] = static_cast<int>(m_lines.size());
            m_lines.push_back(row);
        }
        endInsertRows();
    }
}

void InventoryFilterProxy::onSourceDataChanged(const QModelIndex& topLeft,
                                               const QModelIndex& bottomRight,
                                               const QList<int>& roles) {
    // Renewed rows were handled when the source named them; only a new selection is passed on.
    if (!roles.contains(InventoryTableModel::SelectedRole)) {
        return;
    }
    std::vector<int> rows;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        rows.push_back(row);
    }
    refreshLines(rows);
}

// Tells the views about new contents of lines, one span from the first to the last line touched.
void InventoryFilterProxy::refreshLines(const std::vector<int>& sourceRows) {
    const int columns = columnCount();
    if (columns == 0) {
        return;
    }
    int first = -1;
    int last = -1;
    for (int row : sourceRows) {
        const int line = row >= 0 && static_cast<size_t>(row) < m_lineOf.size()
                             ? m_lineOf[static_cast<size_t>(row)]
                             : -1;
        if (line >= 0) {
            first = first < 0 ? line : std::min(first, line);
            last = std::max(last, line);
        }
    }
    if (first >= 0) {
        emit dataChanged(index(first, 0), index(last, columns - 1));
    }
}

// --- Filter and order --------------------------------------------------------------------------

bool InventoryFilterProxy::matches(int sourceRow) const {
    return m_filterNeedle.empty() || m_source->searchTextContains(sourceRow, m_filterNeedle);
}

void InventoryFilterProxy::measure(int sourceRow) {
    // The search text too, filter or not: the first filter typed then only searches.
    m_source->prepareSearchText(sourceRow);
    if (!m_widthsStale) {
        m_widths.setWidths(sourceRow, m_source->cellWidths(sourceRow),
                           m_kept[static_cast<size_t>(sourceRow)] != 0);
    }
}

// Flags are flipped only here, so that flag and width tally move together. An unchanged flag
// returns early, or a kept row would be counted twice.
void InventoryFilterProxy::setKept(int sourceRow, bool kept) {
    char& flag = m_kept[static_cast<size_t>(sourceRow)];
    if (static_cast<bool>(flag) == kept) {
        return;
    }
    flag = kept;
    if (!m_widthsStale) {
        if (kept) {
            m_widths.count(sourceRow);
        } else {
            m_widths.uncount(sourceRow);
        }
    }
}

void InventoryFilterProxy::setFilterText(const QString& text) {
    if (text == m_filter) {
        return;
    }
    const QString lower = text.toLower();
    const QString before = m_filterLower;
    m_filter = text;
    m_filterLower = lower;
    const QByteArray needle = lower.toUtf8();
    m_filterNeedle.assign(needle.constData(), static_cast<size_t>(needle.size()));
    const int rows = static_cast<int>(m_kept.size());
    if (lower.contains(before)) {
        // Narrower: only rows kept so far can still match.
        for (int row : m_lines) {
            setKept(row, matches(row));
        }
    } else if (before.contains(lower)) {
        // Wider: every kept row stays, hidden rows may come back.
        for (int row = 0; row < rows; ++row) {
            if (!m_kept[static_cast<size_t>(row)]) {
                setKept(row, matches(row));
            }
        }
    } else {
        for (int row = 0; row < rows; ++row) {
            setKept(row, matches(row));
        }
    }
    relayout();
}

void InventoryFilterProxy::sortBy(std::optional<int> column, bool ascending) {
    m_sortColumn = column;
    m_ascending = ascending;
    sortAll();
    relayout();
}

// The chosen column survives a reset of the source. If fewer columns are shown afterwards and it
// is out of range, the rows fall back to the service's order.
bool InventoryFilterProxy::sorted() const {
    return m_sortColumn && *m_sortColumn >= 0 && *m_sortColumn < m_source->columnCount();
}

bool InventoryFilterProxy::before(int a, int b) const {
    const int order =
        m_source->rowAt(a)->compareTo(*m_source->rowAt(b), m_source->columnKey(*m_sortColumn));
    if (order != 0) {
        return m_ascending ? order < 0 : order > 0;
    }
    return a < b;
}

void InventoryFilterProxy::sortAll() {
    const int rows = static_cast<int>(m_kept.size());
    m_order.resize(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        m_order[static_cast<size_t>(row)] = row;
    }
    if (sorted() && !sortByNumbers()) {
        std::sort(m_order.begin(), m_order.end(), [this](int a, int b) { return before(a, b); });
    }
}

bool InventoryFilterProxy::sortByNumbers() {
    // A million rows sort by their numbers in a tenth of the time the rows' own comparison takes:
    // each row is asked once, not twenty times.
    const rfid::TableColumnKey column = m_source->columnKey(*m_sortColumn);
    std::vector<std::pair<double, int>> keys;
    keys.reserve(m_order.size());
    const std::type_info* kind = nullptr;
    for (int row : m_order) {
        const rfid::InventoryResult& result = *m_source->rowAt(row);
        const std::optional<double> number = result.sortNumber(column);
        // Rows of other kinds compare as equal, which numbers cannot say.
        if (!number || (kind && *kind != typeid(result))) {
            return false;
        }
        kind = &typeid(result);
        keys.emplace_back(m_ascending ? *number : -*number, row);
    }
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < keys.size(); ++i) {
        m_order[i] = keys[i].second;
    }
    return true;
}

// With order {4, 2, 0, 3, 1} and row 2 now sorting last, the erase leaves {4, 0, 3, 1} and the
// search puts 2 at the end. Changed rows must come out first, since a binary search needs the
// remaining order to be sorted by current values.
void InventoryFilterProxy::placeRows(const std::vector<int>& rows) {
    // Take the rows out of the order in one pass (new rows are not in it yet)...
    m_marks.assign(m_kept.size(), 0);
    for (int row : rows) {
        m_marks[static_cast<size_t>(row)] = 1;
    }
    std::erase_if(m_order, [this](int row) { return m_marks[static_cast<size_t>(row)] != 0; });
    // ...then put them back in order, each found by binary search after the one before it.
    std::vector<int> placed = rows;
    std::sort(placed.begin(), placed.end(), [this](int a, int b) { return before(a, b); });
    m_scratch.clear();
    m_scratch.reserve(m_order.size() + placed.size());
    auto from = m_order.cbegin();
    for (int row : placed) {
        const auto at = std::upper_bound(from, m_order.cend(), row,
                                         [this](int a, int b) { return before(a, b); });
        m_scratch.insert(m_scratch.end(), from, at);
        m_scratch.push_back(row);
        from = at;
    }
    m_scratch.insert(m_scratch.end(), from, m_order.cend());
    m_order.swap(m_scratch);
}

void InventoryFilterProxy::relayout() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Lines held by the views (the current line, the line under the pointer) follow their rows.
    const QModelIndexList held = persistentIndexList();
    std::vector<int> heldRows;
    heldRows.reserve(static_cast<size_t>(held.size()));
    for (const QModelIndex& index : held) {
        heldRows.push_back(index.row() < static_cast<int>(m_lines.size())
                               ? m_lines[static_cast<size_t>(index.row())]
                               : -1);
    }
    // Only rows that had a line need clearing; the others hold -1 already.
    for (int row : m_lines) {
        m_lineOf[static_cast<size_t>(row)] = -1;
    }
    m_lines.clear();
    for (int row : m_order) {
        if (m_kept[static_cast<size_t>(row)]) {
            m_lineOf[static_cast<size_t>(row)] = static_cast<int>(m_lines.size());
            m_lines.push_back(row);
        }
    }
    if (!held.isEmpty()) {
        QModelIndexList moved;
        moved.reserve(held.size());
        for (qsizetype i = 0; i < held.size(); ++i) {
            const int row = heldRows[static_cast<size_t>(i)];
            const int line = row >= 0 ? m_lineOf[static_cast<size_t>(row)] : -1;
            moved.append(line >= 0 ? index(line, held[i].column()) : QModelIndex());
        }
        changePersistentIndexList(held, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- Column widths -----------------------------------------------------------------------------

QList<int> InventoryFilterProxy::keptColumnWidths() const {
    const int columns = m_source->columnCount();
    // Filled on a const call, hence the mutable members. While the flag is set, batches and filter
    // changes skip the tally, so nothing in it can be reused.
    if (m_widthsStale) {
        // New columns, new rows all at once or a new font: every row is measured again.
        const int rows = static_cast<int>(m_kept.size());
        m_widths.reset(columns, rows);
        for (int r = 0; r < rows; ++r) {
            m_widths.setWidths(r, m_source->cellWidths(r), m_kept[static_cast<size_t>(r)] != 0);
        }
        m_widthsStale = false;
    }
    QList<int> result;
    result.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        // A column is not narrower than its header: header 40 and widest text 65 give 65, while a
        // widest text of 30 gives 40.
        result.append(std::max(m_source->headerWidth(c), m_widths.widest(c)));
    }
    return result;
}

// --- Mapping -------------------------------------------------------------------------------------

QModelIndex InventoryFilterProxy::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return {};
    }
    return createIndex(row, column);
}

QModelIndex InventoryFilterProxy::parent(const QModelIndex&) const {
    return {};
}

int InventoryFilterProxy::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int InventoryFilterProxy::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_source->columnCount();
}

// Columns match one to one; only the row is translated.
QModelIndex InventoryFilterProxy::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.model() != this ||
        proxyIndex.row() >= static_cast<int>(m_lines.size())) {
        return {};
    }
    return m_source->index(m_lines[static_cast<size_t>(proxyIndex.row())], proxyIndex.column());
}

QModelIndex InventoryFilterProxy::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.model() != m_source ||
        static_cast<size_t>(sourceIndex.row()) >= m_lineOf.size()) {
        return {};
    }
    // A row that is hidden, or inserted and not yet placed, has -1 here and maps to an invalid
    // index.
    const int line = m_lineOf[static_cast<size_t>(sourceIndex.row())];
    return line >= 0 ? index(line, sourceIndex.column()) : QModelIndex();
}

QVariant InventoryFilterProxy::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    // Columns are the source's own; lines have no header of their own.
    return orientation == Qt::Horizontal ? m_source->headerData(section, orientation, role)
                                         : QVariant();
}

}  // namespace tagbench::ui
