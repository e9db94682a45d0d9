#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>
#include <vector>

#include "rfid/inventory_result.h"
#include "rfid/tag_type.h"
#include "services/inventory/inventory_list.h"

namespace tagbench::rfid {
class HfInventoryResult;
}  // namespace tagbench::rfid

namespace tagbench::ui {

// The inventory rows as table cells. The service only appends rows, replaces a row at its place
// (a new sighting of the same tag) or empties the table, so syncRows() finds what changed by
// comparing row identities and reports appends as inserted rows and replacements as renewed and
// changed rows; the table is reset only when it shrank or the columns changed. Following the
// service's InventoryList itself, only the rows it names as replaced since the last call are
// compared, so a frame costs what changed, not the table's length. Cell texts, their
// lower-case search text and their widths are worked out once per row object, when first asked for.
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

    // Brings the rows in step with the service's list.
    void syncRows(const services::InventoryList& list);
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
    const QStringList& cellTexts(int row) const;
    // The cell texts joined without separator, in lower case: what a filter is matched against.
    const QString& searchText(int row) const;
    // Rendered width of each cell of the row, in column order.
    const QList<int>& cellWidths(int row) const;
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
        rfid::TagType hfType = rfid::TagType::unknown;
        int count = 0;

        std::optional<QStringList> texts;
        std::optional<QString> search;
        std::optional<QList<int>> widths;
        // The texts and widths of the row this one renewed, until its own widths are measured:
        // a new sighting changes its count and time, not its EPC or TID, whose widths are kept.
        struct Previous {
            QStringList texts;
            QList<int> widths;
        };
        std::optional<Previous> previous;
    };

    static Entry makeEntry(const rfid::InventoryResultPtr& row);
    static bool isStale(const Entry& entry, const rfid::InventoryResultPtr& row);
    void resetRows(const QList<rfid::InventoryResultPtr>& rows);
    // Renews the given rows where stale, appends the rows past the known ones and reports both.
    void renew(const QList<rfid::InventoryResultPtr>& rows, const std::vector<int>& candidates);
    void emitChangedRanges(const std::vector<int>& changed);
    int measure(const QString& text) const;
    void emitRowChanged(int row);

    QStringList m_columns;
    mutable std::vector<Entry> m_rows;
    // Where the followed list stood at the last sync; no mark after rows from elsewhere.
    std::optional<services::InventoryList::Mark> m_followed;
    rfid::InventoryResultPtr m_selected;
    QFont m_font;
    // Widths by text: EPCs, TIDs, counts and the timestamp of a second repeat across sightings,
    // and laying out text is far dearer than a lookup.
    mutable QHash<QString, int> m_widthCache;
};

}  // namespace tagbench::ui
