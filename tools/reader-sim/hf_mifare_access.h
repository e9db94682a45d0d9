#pragma once

#include <QByteArray>
#include <array>
#include <optional>

namespace tagbench::sim {

enum class MfcKey { A, B };

// What a key may do with a data block. Transfer and restore need the decrement right.
enum class MfcDataRight { Read, Write, Increment, Decrement };
// What a key may do with a sector trailer.
enum class MfcTrailerRight { WriteKeys, ReadAccessBits, WriteAccessBits, ReadKeyB };

// The access conditions of the Mifare Classic data sheet. `bits` is C1C2C3 as a three-bit
// number, C1 the highest.
bool mfcDataRight(int bits, MfcDataRight right, MfcKey key);
bool mfcTrailerRight(int bits, MfcTrailerRight right, MfcKey key);

// The three access bytes of a sector trailer (bytes 6 to 8) for the bits of its four blocks.
QByteArray mfcAccessBytes(const std::array<int, 4>& bits);

struct MfcValue {
    qint32 value;
    quint8 address;
};

// A value block: the value, its inverse and the value again, then the address, its inverse,
// the address and its inverse. Anything else is not a value block.
QByteArray mfcValueBlock(qint32 value, quint8 address);
std::optional<MfcValue> mfcValueOf(const QByteArray& block);

}  // namespace tagbench::sim
