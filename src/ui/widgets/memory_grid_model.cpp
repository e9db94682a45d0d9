#include "ui/widgets/memory_grid_model.h"

namespace tagbench::ui {

using rfid::MemoryGrid;

void MemoryGridModel::setGrid(MemoryGrid grid) {
    beginResetModel();
    m_grid = std::move(grid);
    endResetModel();
}

QList<qsizetype> MemoryGridModel::bytesOf(const QModelIndex& index) const {
    QList<qsizetype> indices;
    const bool ascii = index.column() == kAsciiColumn;
    const int first = ascii ? 0 : index.column();
    const int last = ascii ? MemoryGrid::kBytesPerRow - 1 : index.column();
    for (int column = first; column <= last; ++column) {
        if (const std::optional<qsizetype> byte = m_grid.byteIndex(index.row(), column)) {
            indices << *byte;
        }
    }
    return indices;
}

int MemoryGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_grid.rowCount();
}

int MemoryGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kAsciiColumn + 1;
}

QString MemoryGridModel::asciiText(int row) const {
    QString text;
    for (int column = 0; column < MemoryGrid::kBytesPerRow; ++column) {
        const QString cell = m_grid.asciiText(row, column);
        text += cell.isEmpty() ? QStringLiteral(" ") : cell;
    }
    return text;
}

QVariant MemoryGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const bool ascii = index.column() == kAsciiColumn;
    switch (role) {
        case Qt::DisplayRole:
            return ascii ? asciiText(index.row()) : m_grid.hexText(index.row(), index.column());
        case Qt::AccessibleDescriptionRole:
            // Where the cell is, for a screen reader moving from cell to cell.
            if (ascii) {
                return QStringLiteral("Text from address %1").arg(m_grid.addressText(index.row()));
            }
            return QStringLiteral("Address %1")
                .arg(
                    QString::number(m_grid.rowAddress(index.row()) + index.column(), 16).toUpper());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (ascii ? Qt::AlignLeft : Qt::AlignHCenter));
        default:
            return {};
    }
}

QVariant MemoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Vertical) {
        return m_grid.addressText(section);
    }
    if (section == kAsciiColumn) {
        return QStringLiteral("ASCII");
    }
    return QStringLiteral("%1").arg(section, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace tagbench::ui
