/*
 * Keeps the table's rows together with what is derived from them: search texts, cell widths in
 * pixels and a snapshot of the values that show whether a row has changed. Both syncRows overloads
 * end in renew when rows were replaced or appended, or in a reset when the list got shorter; the
 * one for the service's list works in steps and remembers how far it got in m_followed. renew
 * sends rowsRenewed before dataChanged. Entries, widths and search texts share the row number as
 * their index, so they have to grow and be reset together. Widths are measured only when
 * cellWidths asks for them.
 */
#include "ui/inventory/inventory_table_model.h"

#include <algorithm>
#include <utility>

#include "rfid/deferred_release.h"
#include "rfid/hf_inventory_result.h"
#include "ui/controls/text_metrics.h"

namespace tagbench::ui {

namespace {

// More scattered changes than this are reported as one span: the views handle one wide span faster
// than thousands of single rows.
constexpr size_t kMaxChangedRanges = 64;
// The width cache is dropped when it grows past this, so it cannot grow without bound while new
// tags keep arriving.
constexpr qsizetype kMaxCachedWidths = 200000;

}  // namespace

InventoryTableModel::InventoryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

InventoryTableModel::~InventoryTableModel() = default;

void InventoryTableModel::setColumns(const QStringList& names) {
    if (names == m_columns) {
        return;
    }
    beginResetModel();
    m_columns = names;
    m_columnKeys.clear();
    for (const QString& name : names) {
        // Runs parallel to m_columns: changedColumns looks up the key of column c at the same
        // position.
        m_columnKeys.push_back(rfid::tableColumnKey(name));
    }
    forgetCellData();
    endResetModel();
}

void InventoryTableModel::forgetCellData() {
    for (Entry& entry : m_rows) {
        entry.unmeasured = kAllColumns;
    }
    // Widths lie row after row in one flat array: with four columns, row 2, column 1 is at 2 * 4 +
    // 1 = 9. Another number of columns moves every place, so the array is laid out anew.
    m_widths.assign(m_rows.size() * static_cast<size_t>(m_columns.size()), 0);
    m_search.reset(static_cast<qsizetype>(m_rows.size()));
}

// Gives one bit per column whose text may differ: differences in columns 0 and 2 give 1 | 4 = 5. A
// column from kTrackedColumns on has no bit of its own and marks all columns.
quint32 InventoryTableModel::changedColumns(const rfid::InventoryResultPtr& before,
                                            const rfid::InventoryResultPtr& after) const {
    // A row changed in place, or another tag: nothing can be told from a comparison.
    if (before == after || typeid(*before) != typeid(*after) ||
        before->tagKey() != after->tagKey()) {
        return kAllColumns;
    }
    quint32 changed = 0;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        // Rows that compare equal in a column show the same text there; a column the kind does not
        // know compares equal and shows "" in both.
        if (c >= kTrackedColumns ||
            before->compareTo(*after, m_columnKeys[static_cast<size_t>(c)]) != 0) {
            changed |= c < kTrackedColumns ? quint32{1} << c : kAllColumns;
        }
    }
    return changed;
}

InventoryTableModel::Entry InventoryTableModel::makeEntry(const rfid::InventoryResultPtr& row) {
    Entry entry;
    entry.row = row;
    // Rows can change in place behind the same pointer, so these copies are the only trace of what
    // was last taken in.
    entry.key = row->tagKey();
    // Borrowed from entry.row and valid only as long as that is held; null for other kinds of tag.
    entry.hf = dynamic_cast<const rfid::HfInventoryResult*>(row.get());
    if (entry.hf) {
        entry.hfType = entry.hf->tag.tagType;
    }
    entry.count = row->count;
    return entry;
}

bool InventoryTableModel::isStale(const Entry& entry, const rfid::InventoryResultPtr& row) {
    if (entry.row != row) {
        return true;
    }
    // Compares the address of the key's data, not its characters, which keeps the check cheap for
    // long lists. The entry's copy holds on to its buffer, so a different key cannot turn up at
    // that address. An equal key in a new buffer counts as stale and costs only a needless
    // renewal.
    if (row->tagKey().constData() != entry.key.constData() || row->count != entry.count) {
        return true;
    }
    return entry.hf && entry.hf->tag.tagType != entry.hfType;
}

bool InventoryTableModel::syncRows(const services::InventoryList& list, size_t budget) {
    const QList<rfid::InventoryResultPtr>& rows = list.rows();
    auto replaced = m_followed ? list.replacedSince(*m_followed) : std::nullopt;
    if (!replaced && m_rows.empty()) {
        // Nothing known yet: every row is new, and steps take them in as for any other batch.
        m_followed = list.mark();
        replaced = list.replacedSince(*m_followed);
    }
    // Without a usable mark, or with fewer rows than before, positions cannot be followed and the
    // whole list is compared or reset.
    if (!replaced || rows.size() < static_cast<qsizetype>(m_rows.size())) {
        syncRows(rows);
        // Has to follow the call above, which drops the mark.
        m_followed = list.mark();
        return false;
    }
    // Replacements first, in the order they came, then the appended rows, both within the budget.
    const size_t taken = std::min(replaced->size(), budget);
    // Moves the mark past what this step takes, so the next call goes on with the rest.
    m_followed->replacements += taken;
    const size_t known = m_rows.size();
    // With a budget of 100, 30 replacements, 1000 known rows and 1200 in the list, 70 rows are
    // appended: upTo is 1070 and the call returns true.
    const size_t upTo = known + std::min(static_cast<size_t>(rows.size()) - known, budget - taken);
    std::vector<int> candidates;
    candidates.reserve(taken);
    for (const qsizetype position : replaced->first(taken)) {
        // A row appended after the last step is taken in as it is now.
        if (position < static_cast<qsizetype>(known)) {
            candidates.push_back(static_cast<int>(position));
        }
    }
    // Ascending order lets emitChangedRanges join neighbours; a row replaced several times is
    // checked once.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    renew(rows, candidates, upTo);
    return taken < replaced->size() || upTo < static_cast<size_t>(rows.size());
}

void InventoryTableModel::syncRows(const QList<rfid::InventoryResultPtr>& rows) {
    // These rows need not come from the followed list, so its mark no longer says what the table
    // holds.
    m_followed.reset();
    // A shorter list means rows went away, and renew can only replace and append.
    if (rows.size() < static_cast<qsizetype>(m_rows.size())) {
        resetRows(rows);
        return;
    }
    std::vector<int> all(m_rows.size());
    for (size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<int>(i);
    }
    renew(rows, all, static_cast<size_t>(rows.size()));
}

void InventoryTableModel::renew(const QList<rfid::InventoryResultPtr>& rows,
                                const std::vector<int>& candidates, size_t upTo) {
    const size_t known = m_rows.size();
    const size_t now = upTo;
    std::vector<int> changed;
    for (const int i : candidates) {
        const rfid::InventoryResultPtr& row = rows[i];
        Entry& entry = m_rows[static_cast<size_t>(i)];
        if (isStale(entry, row)) {
            // Worked out before the entry is overwritten, since it needs the old row. Bits still
            // pending from earlier changes stay set: 1 pending and 4 new give 5, as neither column
            // has been measured since.
            const quint32 unmeasured = entry.unmeasured | changedColumns(entry.row, row);
            entry = makeEntry(row);
            entry.unmeasured = unmeasured;
            setSearchText(static_cast<size_t>(i));
            changed.push_back(i);
        }
    }
    if (now > known) {
        // The last row is inclusive: growing from 10 to 15 rows announces 10 to 14.
        beginInsertRows({}, static_cast<int>(known), static_cast<int>(now) - 1);
        m_widths.resize(now * static_cast<size_t>(m_columns.size()), 0);
        m_search.addRows(static_cast<qsizetype>(now - known));
        for (size_t i = known; i < now; ++i) {
            m_rows.push_back(makeEntry(rows[static_cast<qsizetype>(i)]));
            setSearchText(i);
        }
        endInsertRows();
    }
    if (!changed.empty() || now > known) {
        // Sent with an empty list when rows were only appended, and ahead of dataChanged, so that
        // a listener can check and place the rows before cell changes are announced.
        emit rowsRenewed(changed);
    }
    emitChangedRanges(changed);
}

void InventoryTableModel::resetRows(const QList<rfid::InventoryResultPtr>& rows) {
    beginResetModel();
    // Emptying a table of a million rows is "Clear": the window need not wait for their release.
    rfid::releaseInSlices(std::exchange(m_rows, {}));
    for (const rfid::InventoryResultPtr& row : rows) {
        m_rows.push_back(makeEntry(row));
    }
    // Sizes the widths and search texts by m_rows, so it must come after the rows are filled in.
    forgetCellData();
    endResetModel();
}

// Expects ascending rows: 3, 4, 5, 9 become the ranges 3 to 5 and 9 to 9.
void InventoryTableModel::emitChangedRanges(const std::vector<int>& changed) {
    if (changed.empty() || m_columns.isEmpty()) {
        return;
    }
    const int lastColumn = static_cast<int>(m_columns.size()) - 1;
    std::vector<std::pair<int, int>> ranges;
    for (int row : changed) {
        if (!ranges.empty() && ranges.back().second + 1 == row) {
            ranges.back().second = row;
        } else {
            ranges.emplace_back(row, row);
        }
    }
    if (ranges.size() > kMaxChangedRanges) {
        // The single span also covers unchanged rows between the first and the last.
        ranges = {{ranges.front().first, ranges.back().second}};
    }
    for (const auto& [first, last] : ranges) {
        emit dataChanged(index(first, 0), index(last, lastColumn));
    }
}

void InventoryTableModel::setSelectedRow(const rfid::InventoryResultPtr& row) {
    if (row == m_selected) {
        return;
    }
    // Looked up before the member changes; both signals go out after it, so that data() already
    // answers with the new selection. A row outside the table gives -1 and sends nothing.
    const int before = indexOf(m_selected);
    m_selected = row;
    emitRowChanged(before);
    emitRowChanged(indexOf(m_selected));
}

// Finds the row by pointer, not by tag, in a scan whose cost grows with the table.
int InventoryTableModel::indexOf(const rfid::InventoryResultPtr& row) const {
    if (!row) {
        return -1;
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].row == row) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void InventoryTableModel::emitRowChanged(int row) {
    if (row >= 0 && !m_columns.isEmpty()) {
        // Naming only SelectedRole tells listeners that no text has changed.
        emit dataChanged(index(row, 0), index(row, static_cast<int>(m_columns.size()) - 1),
                         {SelectedRole});
    }
}

void InventoryTableModel::setMeasureFont(const QFont& font) {
    if (font == m_font) {
        return;
    }
    m_font = font;
    // The cache is keyed by text alone, so its widths hold for one font only.
    m_widthCache.clear();
    for (Entry& entry : m_rows) {
        entry.unmeasured = kAllColumns;
    }
    emit measureFontChanged();
}

QStringList InventoryTableModel::cellTexts(int row) const {
    return m_rows[static_cast<size_t>(row)].row->toTableData(m_columns);
}

void InventoryTableModel::setSearchText(size_t row) const {
    // Joined without a separator, so cells "AB" and "12" become "ab12" and the needle "b1" is
    // found across them. Needles must be in lower case already.
    m_search.set(static_cast<qsizetype>(row),
                 m_rows[row].row->toTableData(m_columns).join(QString()).toLower());
}

void InventoryTableModel::prepareSearchText(int row) const {
    if (!m_search.known(row)) {
        setSearchText(static_cast<size_t>(row));
    }
}

bool InventoryTableModel::searchTextContains(int row, std::string_view needle) const {
    prepareSearchText(row);
    return m_search.contains(row, needle);
}

QList<int> InventoryTableModel::cellWidths(int row) const {
    Entry& entry = m_rows[static_cast<size_t>(row)];
    const auto columns = static_cast<size_t>(m_columns.size());
    const size_t first = static_cast<size_t>(row) * columns;
    if (entry.unmeasured != 0) {
        const QStringList texts = entry.row->toTableData(m_columns);
        for (size_t c = 0; c < columns; ++c) {
            if (c >= kTrackedColumns || (entry.unmeasured & (quint32{1} << c)) != 0) {
                // Stored in 16 bits: a text 70000 pixels wide is kept as 65535 instead of wrapping
                // round to a small number.
                m_widths[first + c] = static_cast<quint16>(
                    std::clamp(measure(texts[static_cast<qsizetype>(c)]), 0, 0xFFFF));
            }
        }
        entry.unmeasured = 0;
    }
    QList<int> widths;
    widths.reserve(static_cast<qsizetype>(columns));
    for (size_t c = 0; c < columns; ++c) {
        widths.append(m_widths[first + c]);
    }
    return widths;
}

int InventoryTableModel::headerWidth(int column) const {
    // Uses the cells' font; the table asks the header itself for the room its own font needs.
    return measure(m_columns[column]);
}

int InventoryTableModel::measure(const QString& text) const {
    const auto found = m_widthCache.constFind(text);
    if (found != m_widthCache.cend()) {
        return found.value();
    }
    // Checked before inserting, so the cache holds at most kMaxCachedWidths texts.
    if (m_widthCache.size() >= kMaxCachedWidths) {
        m_widthCache.clear();
    }
    const int width = textWidth(m_font, text);
    m_widthCache.insert(text, width);
    return width;
}

int InventoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int InventoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant InventoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return m_rows[static_cast<size_t>(index.row())]
                .row->toTableData({m_columns[index.column()]})
                .value(0);
        case SelectedRole:
            // The null check keeps every row unmarked while nothing is selected.
            return m_selected && m_rows[static_cast<size_t>(index.row())].row == m_selected;
        default:
            return {};
    }
}

QVariant InventoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount()) {
        return m_columns[section];
    }
    return {};
}

}  // namespace tagbench::ui
