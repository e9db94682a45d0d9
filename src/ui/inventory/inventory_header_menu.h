#pragma once

#include <QObject>

class QMenu;
class QPoint;

namespace tagbench::ui {

class InventoryTable;
class TableHeaderSelector;

// The table header from the keyboard and its context menu: a right-click on the header, or the
// Menu key or Shift+F10 in the table, opens a menu with the column chooser and a sort entry per
// shown column; Ctrl+1 to Ctrl+9 in the table sort by the first nine columns as a click on
// their header does (ascending, descending, unsorted). The header's tooltip names the keys.
class InventoryHeaderMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kSortKeys = 9;

    InventoryHeaderMenu(InventoryTable* table, TableHeaderSelector* selector);

    // The menu while it is open, else nullptr.
    QMenu* shownMenu() const;
    void showMenu(const QPoint& globalPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sortBy(int column);
    void showMenuBelowHeader();

    InventoryTable* m_table;
    TableHeaderSelector* m_selector;
    QMenu* m_menu;
};

}  // namespace tagbench::ui
