/*
 * Fills and opens one context menu for the table's header and gives the leading columns their sort
 * keys. A context menu request from the header, or a keyboard event caught by the filter on the
 * table, ends in showMenu, which builds the entries from the table's current columns and sort
 * mark. Menu entries and shortcuts meet in sortBy, which sends the header's own sectionClicked
 * signal, so whatever answers a mouse click on the header does the sorting here too.
 */
#include "ui/inventory/inventory_header_menu.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

#include "ui/inventory/inventory_header_view.h"
#include "ui/inventory/inventory_table.h"
#include "ui/inventory/table_header_selector.h"

namespace tagbench::ui {

namespace {

// Digit key codes follow each other, so column 0 gives Ctrl+1 and column 8 gives Ctrl+9. Column 9
// would land on the colon key, so callers stay below kSortKeys.
QKeySequence sortKeys(int column) {
    return QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + column));
}

bool opensMenu(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier) ||
           (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

}  // namespace

InventoryHeaderMenu::InventoryHeaderMenu(InventoryTable* table, TableHeaderSelector* selector)
    : QObject(table), m_table(table), m_selector(selector), m_menu(new QMenu(table)) {
    m_menu->setObjectName(QStringLiteral("inventoryHeaderMenu"));
    m_menu->setAccessibleName(QStringLiteral("Table columns"));
    QHeaderView* header = m_table->headerView();
    header->setToolTip(
        QStringLiteral(
            "Click a column to sort by it, again to reverse, a third time to stop sorting; in the "
            "table Ctrl+1 to Ctrl+%1 do the same for the first columns. Menu or Shift+F10: columns "
            "and sorting")
            .arg(kSortKeys));
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& position) { showMenu(header->mapToGlobal(position)); });
    for (int column = 0; column < kSortKeys; ++column) {
        auto* shortcut = new QShortcut(sortKeys(column), m_table);
        // Acts only while the table itself has focus, so the same keys stay free in other widgets.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, column] { sortBy(column); });
    }
    m_table->installEventFilter(this);
}

QMenu* InventoryHeaderMenu::shownMenu() const {
    return m_menu->isVisible() ? m_menu : nullptr;
}

bool InventoryHeaderMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_table) {
        return QObject::eventFilter(watched, event);
    }
    // The X11 platform sends a context menu event besides the Menu key's press; one menu opens.
    const bool fromKeyboard =
        (event->type() == QEvent::KeyPress && opensMenu(static_cast<QKeyEvent*>(event))) ||
        (event->type() == QEvent::ContextMenu &&
         static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard);
    if (!fromKeyboard) {
        return QObject::eventFilter(watched, event);
    }
    // With the menu already open, a second event opens nothing but is still swallowed below.
    if (shownMenu() == nullptr) {
        showMenuBelowHeader();
    }
    return true;
}

void InventoryHeaderMenu::sortBy(int column) {
    // The shortcuts exist for nine columns however many are shown: with four columns, Ctrl+5
    // arrives as column 4 and does nothing.
    if (column < m_table->headerView()->count()) {
        // As a click on the column's header.
        emit m_table->headerView()->sectionClicked(column);
    }
}

void InventoryHeaderMenu::showMenuBelowHeader() {
    const QHeaderView* header = m_table->headerView();
    showMenu(header->mapToGlobal(QPoint(0, header->height())));
}

void InventoryHeaderMenu::showMenu(const QPoint& globalPosition) {
    // One menu, filled anew each time: the columns and the sort may have changed meanwhile.
    QMenu* menu = m_menu;
    // This also deletes the actions the menu owns, so no pointer to an entry may be kept from one
    // opening to the next.
    menu->clear();
    QAction* columns = menu->addAction(QStringLiteral("Choose columns..."), m_selector,
                                       &TableHeaderSelector::openPopup);
    columns->setEnabled(m_selector->isEnabled());
    const QStringList names = m_table->shownColumnNames();
    if (!names.isEmpty()) {
        menu->addSeparator();
    }
    const InventoryHeaderView* header = m_table->headerView();
    for (int column = 0; column < names.size(); ++column) {
        QString text = QStringLiteral("Sort by ") + names[column];
        // Without a sort the mark is an empty optional, which equals no column number, so no entry
        // gets a suffix.
        if (header->sortMarkColumn() == column) {
            text += header->sortMarkAscending() ? QStringLiteral(" (now ascending)")
                                                : QStringLiteral(" (now descending)");
        }
        QAction* sort = menu->addAction(text, this, [this, column] { sortBy(column); });
        if (column < kSortKeys) {
            sort->setShortcut(sortKeys(column));
            // Shown as a reminder; the table's own keys act.
            sort->setShortcutContext(Qt::WidgetShortcut);
            sort->setShortcutVisibleInContextMenu(true);
        }
    }
    menu->popup(globalPosition);
    if (!menu->actions().isEmpty()) {
        menu->setActiveAction(menu->actions().first());
    }
}

}  // namespace tagbench::ui
