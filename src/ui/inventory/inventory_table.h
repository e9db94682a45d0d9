#pragma once

#include <QFont>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <functional>

#include "rfid/inventory_result.h"
#include "rfid/table_header_element.h"
#include "ui/inventory/table_sort_state.h"

namespace tagbench::services {
class InventoryList;
}  // namespace tagbench::services

namespace tagbench::ui {

class InventoryCellDelegate;
class InventoryFilterProxy;
class InventoryHeaderView;
class InventoryTableModel;

// The tag table: the shown columns of the given rows, filtered and sortable, with proportional
// column widths and a tappable row. It knows nothing of readers; it works on the rows and column
// elements alone. Only the lines on screen are ever laid out or painted.
class InventoryTable : public QTableView {
    Q_OBJECT
public:
    using SelectionCallback = std::function<void(const rfid::InventoryResultPtr&)>;

    explicit InventoryTable(QWidget* parent = nullptr);
    ~InventoryTable() override;

    // The shown columns: for each name, in order, the first element of `all` with that name;
    // names without an element are skipped.
    void setColumns(const QList<rfid::TableHeaderElementPtr>& all, const QStringList& shownNames);
    // Brings the table in step with the given rows (first-sighting order). The list is not kept.
    void setRows(const QList<rfid::InventoryResultPtr>& rows);
    // Follows the service's list: only what it changed since the last call is compared, a step at
    // a time. Returns whether more changes wait for the next call.
    bool setRows(const services::InventoryList& list);
    void setSelectedRow(const rfid::InventoryResultPtr& row);
    void setFilterText(const QString& text);
    // Rows can be tapped only while a callback is set.
    void setSelectionCallback(SelectionCallback callback);
    void setHeaderFont(const QFont& font);

    QStringList shownColumnNames() const;
    // Flex factor of each shown column, as last worked out.
    const QList<int>& columnFlex() const { return m_flex; }
    // The row shown in a line (counted from the top of the kept, sorted rows).
    rfid::InventoryResultPtr rowInLine(int line) const;
    int lineCount() const;

    InventoryTableModel* tableModel() const { return m_model; }
    InventoryFilterProxy* proxy() const { return m_proxy; }
    InventoryHeaderView* headerView() const { return m_header; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onHeaderTapped(int index);
    void onLineTapped(const QModelIndex& index);
    // The view's own selection follows the selected row, so that screen readers and the
    // accessibility interface see and set it; the row's highlight stays the model's.
    void mirrorSelection();
    void onViewSelectionChanged();
    void applySort();
    // Column proportions from the widest texts of the kept rows. A new filter or column set lays
    // out on the next turn of the event loop; streamed rows, which can arrive thousands of times a
    // second, at most every kRowLayoutIntervalMs.
    static constexpr int kRowLayoutIntervalMs = 200;
    // Hex digits of a 96-bit EPC.
    static constexpr int kKeptDigits = 24;
    void scheduleLayout();
    void scheduleRowLayout();
    void layoutColumns();
    void applySectionSizes();
    void applyFonts();

    InventoryTableModel* m_model;
    InventoryFilterProxy* m_proxy;
    InventoryCellDelegate* m_delegate;
    InventoryHeaderView* m_header;
    TableSortState m_sort;
    SelectionCallback m_onSelect;
    QList<int> m_flex;
    // Width each shown column needs for its widest text, as last worked out.
    QList<int> m_needed;
    QTimer* m_layoutTimer;
    bool m_mirroring = false;
    // The row the last press selected, which its click must not report twice.
    rfid::InventoryResultPtr m_reported;
};

}  // namespace tagbench::ui
