/*
 * Handles the table's key presses in an event filter, ahead of the table's own handling, and lets
 * through what it does not use. Movement keys start from the selected row's line, counted after
 * filter and sort, and pick a target line; selectLine then passes that row to the callback and
 * marks it in the table. The open callback carries no row, so a double-click selects its line
 * first.
 */
#include "ui/inventory/inventory_table_keys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

#include "ui/inventory/inventory_filter_proxy.h"
#include "ui/inventory/inventory_table.h"
#include "ui/inventory/inventory_table_model.h"

namespace tagbench::ui {

InventoryTableKeys::InventoryTableKeys(InventoryTable* table, SelectCallback select,
                                       OpenCallback open)
    : QObject(table), m_table(table), m_select(std::move(select)), m_open(std::move(open)) {
    m_table->setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the table for the next control instead of walking its cells.
    m_table->setTabKeyNavigation(false);
    m_table->installEventFilter(this);
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) {
            return;
        }
        selectLine(index.row());
        if (m_open) {
            m_open();
        }
    });
}

bool InventoryTableKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_table || event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
        copySelected();
        return true;
    }
    // Copy is tested earlier because this check turns modified keys away. The keypad flag is let
    // through, as keypad keys such as its Enter carry it.
    if (key->modifiers() & ~Qt::KeypadModifier) {
        return QObject::eventFilter(watched, event);
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // When the filter hides the selected row, selectedLine is -1: Enter opens nothing but is
        // still consumed.
        if (m_open && selectedLine() >= 0) {
            m_open();
        }
        return true;
    }
    return moveSelection(key->key()) || QObject::eventFilter(watched, event);
}

bool InventoryTableKeys::moveSelection(int key) {
    const int lines = m_table->lineCount();
    const int current = selectedLine();
    int target = 0;
    switch (key) {
        case Qt::Key_Down:
            target = current < 0 ? 0 : current + 1;
            break;
        case Qt::Key_Up:
            target = current < 0 ? lines - 1 : current - 1;
            break;
        case Qt::Key_PageDown:
            target = std::max(current, 0) + linesPerPage();
            break;
        case Qt::Key_PageUp:
            target = std::max(current, 0) - linesPerPage();
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = lines - 1;
            break;
        default:
            return false;
    }
    // An empty table would give the clamp an upper bound of -1, below its lower one.
    if (lines > 0) {
        selectLine(std::clamp(target, 0, lines - 1));
    }
    return true;
}

void InventoryTableKeys::selectLine(int line) {
    const rfid::InventoryResultPtr row = m_table->rowInLine(line);
    if (!row || !m_select) {
        return;
    }
    m_select(row);
    // Shown at once, so that a second key press before the next refresh moves on from here.
    m_table->setSelectedRow(row);
    m_table->scrollTo(m_table->proxy()->index(line, 0));
}

void InventoryTableKeys::copySelected() const {
    const rfid::InventoryResultPtr& selected = m_table->tableModel()->selectedRow();
    if (selected) {
        QGuiApplication::clipboard()->setText(selected->tagKey());
    }
}

// Compares row objects line by line, so its cost grows with the number of lines. A selected row
// that the filter hides gives -1, and Key_Down then starts at the top.
int InventoryTableKeys::selectedLine() const {
    const rfid::InventoryResultPtr& selected = m_table->tableModel()->selectedRow();
    if (!selected) {
        return -1;
    }
    const int lines = m_table->lineCount();
    for (int line = 0; line < lines; ++line) {
        if (m_table->rowInLine(line) == selected) {
            return line;
        }
    }
    return -1;
}

int InventoryTableKeys::linesPerPage() const {
    // One line less than fits, so a page step keeps a line in view: 300 pixels at 30 per line give
    // 9. The inner floor of 1 prevents a division by zero, the outer one a step of nothing.
    const int lineHeight = std::max(1, m_table->verticalHeader()->defaultSectionSize());
    return std::max(1, m_table->viewport()->height() / lineHeight - 1);
}

}  // namespace tagbench::ui
