#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QList>
#include <QStringList>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "rfid/inventory_result.h"
#include "rfid/tag_type.h"
#include "services/inventory/inventory_list.h"
#include "ui/inventory/search_text_arena.h"

namespace tagbench::rfid {
class HfInventoryResult;
}  // namespace tagbench::rfid

namespace tagbench::ui {

// The inventory rows as table cells. The service only appends rows, replaces a row at its place
// (a new sighting of the same tag) or empties the table, so syncRows() finds what changed by
// comparing row identities and reports appends as inserted rows and replacements as renewed and
// changed rows; the table is reset only when it shrank or the columns changed. Following the
// service's InventoryList itself, only the rows it names as replaced since the last call are
// compared, so a frame costs what changed, not the table's length.
//
// A row costs a few words here: cell texts are made when asked for (only the lines on screen ask),
// the lower-case search text lives in one shared block of bytes, and cell widths are kept as
// 16-bit numbers, measured once per cell text: a new sighting keeps the widths of the cells it did
// not change (its EPC and TID).
class InventoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // Whether the row is the selected row (identity with the given selected row).
        SelectedRole = Qt::UserRole + 1,
    };

    explicit InventoryTableModel(QObject* parent = nullptr);
    ~InventoryTableModel() override;

    // Resets the model when the names differ from the current ones.
    void setColumns(const QStringList& names);
    const QStringList& columns() const { return m_columns; }
    // The column at `column` as rows compare by it.
    rfid::TableColumnKey columnKey(int column) const {
        return m_columnKeys[static_cast<size_t>(column)];
    }

    // How many rows one step of following the service's list takes in, so that a round of
    // 100,000 tags reaches the table over a few dozen frames instead of holding up one.
    static constexpr size_t kRowsPerStep = 4096;
    // Brings the rows a step closer to the service's list: at most `budget` replaced and appended
    // rows. Returns whether more changes wait for the next step.
    bool syncRows(const services::InventoryList& list, size_t budget = kRowsPerStep);
    // The same for rows from elsewhere: every row is compared.
    void syncRows(const QList<rfid::InventoryResultPtr>& rows);
    void setSelectedRow(const rfid::InventoryResultPtr& row);
    const rfid::InventoryResultPtr& selectedRow() const { return m_selected; }
    // The position of the row, or -1; a walk over the rows.
    int indexOf(const rfid::InventoryResultPtr& row) const;

    // The font cell and header widths are measured in.
    void setMeasureFont(const QFont& font);

    const rfid::InventoryResultPtr& rowAt(int row) const {
        return m_rows[static_cast<size_t>(row)].row;
    }
    QStringList cellTexts(int row) const;
    // Whether the row's cell texts, joined without separator and in lower case, contain the
    // needle (lower case, UTF-8): what a filter is matched against.
    bool searchTextContains(int row, std::string_view needle) const;
    // Works out the row's search text now, if it is not known yet.
    void prepareSearchText(int row) const;
    // Rendered width of each cell of the row, in column order.
    QList<int> cellWidths(int row) const;
    int headerWidth(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // Ends every syncRows() that changed anything: the rows, in ascending order, that now hold a
    // new row object or a row changed in place. Rows the same call appended were reported as
    // inserted just before. (The dataChanged signals that follow may merge scattered rows into
    // one span; this names them exactly.)
    void rowsRenewed(const std::vector<int>& rows);
    // Every cell width was dropped and is measured again in the new font.
    void measureFontChanged();

private:
    struct Entry {
        rfid::InventoryResultPtr row;
        // What a row may change in place: its key (an EPC write), an HF tag's type (type
        // detection) and its count. A copy of the key keeps its text alive, so an unchanged key
        // still has the same characters at the same address.
        QString key;
        const rfid::HfInventoryResult* hf = nullptr;
        int count = 0;
        rfid::TagType hfType = rfid::TagType::unknown;
        // Columns whose width is not measured yet, one bit each.
        quint32 unmeasured = kAllColumns;
    };
    static constexpr quint32 kAllColumns = ~quint32{0};
    // Columns past this many are measured again with every new row object.
    static constexpr int kTrackedColumns = 32;

    static Entry makeEntry(const rfid::InventoryResultPtr& row);
    static bool isStale(const Entry& entry, const rfid::InventoryResultPtr& row);
    void resetRows(const QList<rfid::InventoryResultPtr>& rows);
    // The columns whose cell text may differ between a row and the row that renews it.
    quint32 changedColumns(const rfid::InventoryResultPtr& before,
                           const rfid::InventoryResultPtr& after) const;
    void setSearchText(size_t row) const;
    // Every width unmeasured, every search text unknown, with room for the rows and columns.
    void forgetCellData();
    // Renews the given rows where stale, appends the rows past the known ones up to `upTo` and
    // reports both.
    void renew(const QList<rfid::InventoryResultPtr>& rows, const std::vector<int>& candidates,
               size_t upTo);
    void emitChangedRanges(const std::vector<int>& changed);
    int measure(const QString& text) const;
    void emitRowChanged(int row);

    QStringList m_columns;
    std::vector<rfid::TableColumnKey> m_columnKeys;
    // Chunked, so a table of a million rows never moves them all to grow.
    mutable std::deque<Entry> m_rows;
    mutable std::deque<quint16> m_widths;
    mutable SearchTextArena m_search;
    // Where the followed list stood at the last sync; no mark after rows from elsewhere.
    std::optional<services::InventoryList::Mark> m_followed;
    rfid::InventoryResultPtr m_selected;
    QFont m_font;
    // Widths by text: EPCs, TIDs, counts and the timestamp of a second repeat across sightings,
    // and laying out text is far dearer than a lookup.
    mutable QHash<QString, int> m_widthCache;
};

}  // namespace tagbench::ui
