#pragma once

#include <QAbstractTableModel>

#include "rfid/memory_grid.h"

namespace tagbench::ui {

// The grid's cells for a table view: 16 hex columns, then the row's ASCII text; each row is
// headed by its address.
class MemoryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kAsciiColumn = rfid::MemoryGrid::kBytesPerRow;

    using QAbstractTableModel::QAbstractTableModel;

    const rfid::MemoryGrid& grid() const { return m_grid; }
    void setGrid(rfid::MemoryGrid grid);

    // Indices into the grid's bytes that a cell shows: one for a hex cell, the row's for the
    // ASCII cell.
    QList<qsizetype> bytesOf(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString asciiText(int row) const;

    rfid::MemoryGrid m_grid;
};

}  // namespace tagbench::ui
