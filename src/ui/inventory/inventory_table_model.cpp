/*
 * Holds one entry per inventory row and works out its cells, search text and widths on demand.
 * Both syncRows overloads end in renew, or in a reset when the list got shorter; renew replaces
 * stale entries, appends new ones and signals both. An entry keeps a snapshot of values that can
 * change inside a row object, and isStale compares it with the live row. Search text and widths
 * derive from the cell texts, so whatever changes the texts must drop all three, while a new font
 * drops widths alone.
 */
#include "ui/inventory/inventory_table_model.h"

#include <algorithm>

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
    // The previous record may stay: cellWidths reuses a width only where the text is the same,
    // whatever the columns.
    for (Entry& entry : m_rows) {
        entry.texts.reset();
        entry.search.reset();
        entry.widths.reset();
    }
    endResetModel();
}

InventoryTableModel::Entry InventoryTableModel::makeEntry(const rfid::InventoryResultPtr& row) {
    Entry entry;
    entry.row = row;
    entry.key = row->tagKey();
    // Null for a row that is not an HF result; isStale then skips the tag type. The pointer aims
    // at the object entry.row holds.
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
    // Compares the address of the key's characters instead of the text, so the cost does not
    // depend on length. A newly assigned key shows up as another address, because the entry's copy
    // keeps the old characters in use. This relies on tagKey() handing out a stored string: one
    // built on each call would make every row stale.
    if (row->tagKey().constData() != entry.key.constData() || row->count != entry.count) {
        return true;
    }
    return entry.hf && entry.hf->tag.tagType != entry.hfType;
}

void InventoryTableModel::syncRows(const services::InventoryList& list) {
    const QList<rfid::InventoryResultPtr>& rows = list.rows();
    const auto replaced = m_followed ? list.replacedSince(*m_followed) : std::nullopt;
    // Without an answer for the last mark, or with a list that got shorter, the other overload
    // compares every row or resets the model.
    if (!replaced || rows.size() < static_cast<qsizetype>(m_rows.size())) {
        syncRows(rows);
        // Taken after the call, since the other overload clears m_followed.
        m_followed = list.mark();
        return;
    }
    m_followed = list.mark();
    const auto known = static_cast<qsizetype>(m_rows.size());
    std::vector<int> candidates;
    candidates.reserve(replaced->size());
    for (const qsizetype position : *replaced) {
        // Positions past the known rows are left to renew, which appends them. With 5 known rows,
        // {6, 1, 1} ends up as {1}.
        if (position < known) {
            candidates.push_back(static_cast<int>(position));
        }
    }
    // Ascending order matters: rowsRenewed promises it, and emitChangedRanges joins a row only to
    // the one directly before it.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    renew(rows, candidates);
}

void InventoryTableModel::syncRows(const QList<rfid::InventoryResultPtr>& rows) {
    // These rows have no tie to the followed list's mark, so the next sync from that list compares
    // everything.
    m_followed.reset();
    if (rows.size() < static_cast<qsizetype>(m_rows.size())) {
        resetRows(rows);
        return;
    }
    std::vector<int> all(m_rows.size());
    for (size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<int>(i);
    }
    renew(rows, all);
}

void InventoryTableModel::renew(const QList<rfid::InventoryResultPtr>& rows,
                                const std::vector<int>& candidates) {
    const size_t known = m_rows.size();
    const size_t now = static_cast<size_t>(rows.size());
    std::vector<int> changed;
    for (const int i : candidates) {
        const rfid::InventoryResultPtr& row = rows[i];
        Entry& entry = m_rows[static_cast<size_t>(i)];
        if (isStale(entry, row)) {
            Entry renewed = makeEntry(row);
            // Texts and widths are of use only as a pair, since cellWidths matches them cell by
            // cell. They are moved out before the old entry is overwritten.
            if (entry.texts && entry.widths) {
                renewed.previous =
                    Entry::Previous{std::move(*entry.texts), std::move(*entry.widths)};
            }
            entry = std::move(renewed);
            changed.push_back(i);
        }
    }
    if (now > known) {
        // The changed positions all lie below known, so appending leaves them valid for the
        // signals that follow. Growing from 5 rows to 7 announces rows 5 to 6.
        beginInsertRows({}, static_cast<int>(known), static_cast<int>(now) - 1);
        m_rows.reserve(now);
        for (size_t i = known; i < now; ++i) {
            m_rows.push_back(makeEntry(rows[static_cast<qsizetype>(i)]));
        }
        endInsertRows();
    }
    if (!changed.empty() || now > known) {
        emit rowsRenewed(changed);
    }
    emitChangedRanges(changed);
}

void InventoryTableModel::resetRows(const QList<rfid::InventoryResultPtr>& rows) {
    // This path sends the model reset and not rowsRenewed. The selected row is kept even if no
    // entry holds it any more.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(static_cast<size_t>(rows.size()));
    for (const rfid::InventoryResultPtr& row : rows) {
        m_rows.push_back(makeEntry(row));
    }
    endResetModel();
}

void InventoryTableModel::emitChangedRanges(const std::vector<int>& changed) {
    if (changed.empty() || m_columns.isEmpty()) {
        return;
    }
    const int lastColumn = static_cast<int>(m_columns.size()) - 1;
    std::vector<std::pair<int, int>> ranges;
    // Rows {2, 3, 4, 9} become the spans 2 to 4 and 9 to 9. Above the limit a single span runs
    // from the first changed row to the last, unchanged rows in between included.
    for (int row : changed) {
        if (!ranges.empty() && ranges.back().second + 1 == row) {
            ranges.back().second = row;
        } else {
            ranges.emplace_back(row, row);
        }
    }
    if (ranges.size() > kMaxChangedRanges) {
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
    const int before = indexOf(m_selected);
    m_selected = row;
    // Sent after the new row is stored, because views read SelectedRole back through data(). A
    // position of -1 is ignored.
    emitRowChanged(before);
    emitRowChanged(indexOf(m_selected));
}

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
        emit dataChanged(index(row, 0), index(row, static_cast<int>(m_columns.size()) - 1),
                         {SelectedRole});
    }
}

void InventoryTableModel::setMeasureFont(const QFont& font) {
    if (font == m_font) {
        return;
    }
    m_font = font;
    m_widthCache.clear();
    // Widths carried over from an earlier row are in the old font too and must go, or cellWidths
    // would reuse them. Texts do not depend on the font.
    for (Entry& entry : m_rows) {
        entry.widths.reset();
        entry.previous.reset();
    }
    emit measureFontChanged();
}

const QStringList& InventoryTableModel::cellTexts(int row) const {
    // m_rows is mutable so that this const getter can fill the cache. The returned reference
    // points into the entry, so don't hold it across a sync or a column change.
    Entry& entry = m_rows[static_cast<size_t>(row)];
    if (!entry.texts) {
        entry.texts = entry.row->toTableData(m_columns);
    }
    return *entry.texts;
}

const QString& InventoryTableModel::searchText(int row) const {
    Entry& entry = m_rows[static_cast<size_t>(row)];
    if (!entry.search) {
        // Cells "AB" and "CD" give "abcd", so the search text also contains "bc" across the cell
        // border.
        entry.search = cellTexts(row).join(QString()).toLower();
    }
    return *entry.search;
}

const QList<int>& InventoryTableModel::cellWidths(int row) const {
    Entry& entry = m_rows[static_cast<size_t>(row)];
    if (!entry.widths) {
        QList<int> widths;
        const QStringList& texts = cellTexts(row);
        widths.reserve(texts.size());
        const Entry::Previous* previous = entry.previous ? &*entry.previous : nullptr;
        for (qsizetype cell = 0; cell < texts.size(); ++cell) {
            // If a new sighting turns the count from 5 to 6, that cell is measured while an equal
            // EPC keeps its width. The size checks cover a column set that has grown since.
            const bool kept = previous && cell < previous->texts.size() &&
                              cell < previous->widths.size() &&
                              previous->texts[cell] == texts[cell];
            widths.append(kept ? previous->widths[cell] : measure(texts[cell]));
        }
        entry.widths = std::move(widths);
        entry.previous.reset();
    }
    return *entry.widths;
}

int InventoryTableModel::headerWidth(int column) const {
    return measure(m_columns[column]);
}

int InventoryTableModel::measure(const QString& text) const {
    const auto found = m_widthCache.constFind(text);
    if (found != m_widthCache.cend()) {
        return found.value();
    }
    // Entries keep the widths they already hold, so clearing costs only fresh measuring for texts
    // asked about later.
    if (m_widthCache.size() >= kMaxCachedWidths) {
        m_widthCache.clear();
    }
    const int width = textWidth(m_font, text);
    m_widthCache.insert(text, width);
    return width;
}

int InventoryTableModel::rowCount(const QModelIndex& parent) const {
    // Qt also asks for the children of a cell this way, and a flat table has none.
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
            // value() gives an empty string where a row has fewer texts than there are columns.
            return cellTexts(index.row()).value(index.column());
        case SelectedRole:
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
