#pragma once

#include <QString>
#include <QWidget>

#include "rfid/memory_grid.h"

class QAction;
class QPushButton;
class QTableView;

namespace tagbench::ui {

class MemoryGridModel;

// Bytes read from tag memory as an address / hex / ASCII grid in a fixed font, read-only. Cells
// (or whole rows, by their address) are selectable; "Copy as hex" and "Copy as text" put the
// selected bytes, or all of them when none is selected, on the clipboard.
class MemoryGridView : public QWidget {
    Q_OBJECT
public:
    // `name` is the grid's accessible name, unique in its screen.
    explicit MemoryGridView(const QString& name, QWidget* parent = nullptr);
    ~MemoryGridView() override;

    // Shows the bytes of `hex` read from `startAddress`; hides the grid and returns false when
    // the text is not a whole number of hex bytes (a message, several tags' data) or is empty.
    bool showHex(const QString& hex, qint64 startAddress);
    // Hides the grid until the next read.
    void clear();

    // The width the grid needs, also while it is hidden.
    int contentWidth() const;
    const rfid::MemoryGrid& grid() const;
    QTableView* table() const { return m_table; }
    QPushButton* copyHexButton() const { return m_copyHexButton; }
    QPushButton* copyTextButton() const { return m_copyTextButton; }
    QAction* copyHexAction() const { return m_copyHex; }
    QAction* copyTextAction() const { return m_copyText; }

    void copyHex();
    void copyText();

private:
    // Indices into the grid's bytes of the selected cells, ascending; all without a selection.
    QList<qsizetype> selectedBytes() const;
    void fitToContents();

    MemoryGridModel* m_model;
    QTableView* m_table;
    QAction* m_copyHex;
    QAction* m_copyText;
    QPushButton* m_copyHexButton;
    QPushButton* m_copyTextButton;
};

}  // namespace tagbench::ui
