/*
 * Places a run of tag bytes on 16-byte aligned rows and renders single cells or sets of bytes as
 * hex and ASCII. The cell methods go through byteIndex, which alone turns row and column into an
 * index and decides that a cell is empty. The methods taking index lists bypass the grid and check
 * bounds themselves.
 */
#include "rfid/memory_grid.h"

#include <QStringList>
#include <algorithm>
#include <numeric>

namespace tagbench::rfid {

namespace {

constexpr int kMinAddressDigits = 4;

QString hexPair(char byte) {
    // The cast keeps a byte such as 0xFF at 255; a signed char would be formatted as a negative
    // number.
    return QStringLiteral("%1").arg(static_cast<uchar>(byte), 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

MemoryGrid::MemoryGrid(QByteArray bytes, qint64 startAddress)
    : m_bytes(std::move(bytes)), m_start(std::max<qint64>(startAddress, 0)) {}

// Counts the aligned rows touched, not size / 16: 10 bytes from address 26 end at 35, so rows 1 to
// 2 give a count of 2.
int MemoryGrid::rowCount() const {
    if (m_bytes.isEmpty()) {
        return 0;
    }
    const qint64 firstRow = m_start / kBytesPerRow;
    const qint64 lastRow = (m_start + m_bytes.size() - 1) / kBytesPerRow;
    return static_cast<int>(lastRow - firstRow + 1);
}

qint64 MemoryGrid::rowAddress(int row) const {
    return (m_start / kBytesPerRow + row) * kBytesPerRow;
}

QString MemoryGrid::addressText(int row) const {
    // An empty grid has rowCount() - 1 == -1, hence the clamp to row 0. Taking the width from the
    // last row pads all addresses alike.
    const qint64 last = rowAddress(std::max(rowCount() - 1, 0));
    const int digits =
        std::max(kMinAddressDigits, static_cast<int>(QString::number(last, 16).size()));
    return QStringLiteral("%1").arg(rowAddress(row), digits, 16, QLatin1Char('0')).toUpper();
}

std::optional<qsizetype> MemoryGrid::byteIndex(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kBytesPerRow) {
        return std::nullopt;
    }
    // Negative for cells left of the first byte: with start 26, row 0 column 3 gives 16 + 3 - 26 =
    // -7.
    const qint64 index = rowAddress(row) + column - m_start;
    if (index < 0 || index >= m_bytes.size()) {
        return std::nullopt;
    }
    return static_cast<qsizetype>(index);
}

QString MemoryGrid::hexText(int row, int column) const {
    const std::optional<qsizetype> index = byteIndex(row, column);
    return index ? hexPair(m_bytes[*index]) : QString();
}

QString MemoryGrid::asciiText(int row, int column) const {
    const std::optional<qsizetype> index = byteIndex(row, column);
    return index ? QString(asciiChar(m_bytes[*index])) : QString();
}

QString MemoryGrid::hexOf(const QList<qsizetype>& indices) const {
    QStringList pairs;
    for (const qsizetype i : indices) {
        if (i >= 0 && i < m_bytes.size()) {
            pairs << hexPair(m_bytes[i]);
        }
    }
    return pairs.join(QLatin1Char(' '));
}

QString MemoryGrid::textOf(const QList<qsizetype>& indices) const {
    QString text;
    for (const qsizetype i : indices) {
        if (i >= 0 && i < m_bytes.size()) {
            text += asciiChar(m_bytes[i]);
        }
    }
    return text;
}

QList<qsizetype> MemoryGrid::allIndices() const {
    QList<qsizetype> indices(m_bytes.size());
    std::iota(indices.begin(), indices.end(), qsizetype{0});
    return indices;
}

QChar MemoryGrid::asciiChar(char byte) {
    const auto value = static_cast<uchar>(byte);
    return value >= 0x20 && value < 0x7F ? QChar(value) : QLatin1Char('.');
}

}  // namespace tagbench::rfid
