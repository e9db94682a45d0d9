#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tagbench::rfid {

// Bytes read from tag memory laid out as an address / hex / ASCII grid: rows of 16 bytes on
// addresses that are multiples of 16, so a byte's column is the low digit of its address; cells
// before the first byte read and after the last stay empty.
class MemoryGrid {
public:
    static constexpr int kBytesPerRow = 16;

    MemoryGrid() = default;
    // `startAddress` is the byte address of the first byte within its memory bank (0 or more).
    MemoryGrid(QByteArray bytes, qint64 startAddress);

    // The byte address of a read that starts at `unit` counted in units of `unitBytes` bytes
    // (a block, a word or a byte).
    static qint64 byteAddress(qint64 unit, int unitBytes) { return unit * unitBytes; }

    const QByteArray& bytes() const { return m_bytes; }
    qint64 startAddress() const { return m_start; }
    int rowCount() const;
    qint64 rowAddress(int row) const;
    // Upper-case hex, at least four digits, as many as the last row's address needs.
    QString addressText(int row) const;
    // Index into bytes() of the cell, or nothing for an empty cell.
    std::optional<qsizetype> byteIndex(int row, int column) const;
    // Two upper-case hex digits, or empty for an empty cell.
    QString hexText(int row, int column) const;
    // The byte as a printable ASCII character, '.' for any other, or empty for an empty cell.
    QString asciiText(int row, int column) const;

    // The bytes at `indices` (into bytes(), ascending; others are skipped) as hex pairs separated
    // by blanks, and as ASCII text with '.' for what is not printable.
    QString hexOf(const QList<qsizetype>& indices) const;
    QString textOf(const QList<qsizetype>& indices) const;
    // Every index of bytes(), for copying the whole read.
    QList<qsizetype> allIndices() const;

    static QChar asciiChar(char byte);

private:
    QByteArray m_bytes;
    qint64 m_start = 0;
};

}  // namespace tagbench::rfid
