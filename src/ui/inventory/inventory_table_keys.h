#pragma once

#include <QObject>
#include <functional>

#include "rfid/inventory_result.h"

namespace tagbench::ui {

class InventoryTable;

// The tag table's keyboard: the table takes focus; the arrow keys, Page Up/Down, Home and End
// move the selected row, Ctrl+C copies the selected row's EPC or UID, and Enter or a
// double-click on a row opens the tag operations.
class InventoryTableKeys : public QObject {
    Q_OBJECT
public:
    using SelectCallback = std::function<void(const rfid::InventoryResultPtr&)>;
    using OpenCallback = std::function<void()>;

    InventoryTableKeys(InventoryTable* table, SelectCallback select, OpenCallback open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the key moved (or tried to move) the selection.
    bool moveSelection(int key);
    void selectLine(int line);
    void copySelected() const;
    // The line of the selected row, or -1 when no shown line holds it.
    int selectedLine() const;
    int linesPerPage() const;

    InventoryTable* m_table;
    SelectCallback m_select;
    OpenCallback m_open;
};

}  // namespace tagbench::ui
