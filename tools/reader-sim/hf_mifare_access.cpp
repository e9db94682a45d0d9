/*
 * Decides what a Mifare Classic key may do with a block and converts access bits and value blocks
 * to and from their byte layout. The rights come from two tables of key masks, looked up by the
 * block's access bits and the wanted operation. The functions keep no state, so callers must
 * supply the bits and the key that apply.
 */
#include "hf_mifare_access.h"

#include <QtEndian>

namespace tagbench::sim {

namespace {

// Key masks: which keys hold a right.
constexpr int kNone = 0;
// One bit for each key, so a table entry can grant a right to either key and a single AND tests
// it.
constexpr int kA = 1;
constexpr int kB = 2;
constexpr int kAB = kA | kB;

// Rows indexed by C1C2C3; columns read, write, increment, decrement/transfer/restore.
constexpr int kDataRights[8][4] = {
    {kAB, kAB, kAB, kAB},          // 000 transport configuration
    {kAB, kNone, kNone, kAB},      // 001 value block, decrement only
    {kAB, kNone, kNone, kNone},    // 010 read only
    {kB, kB, kNone, kNone},        // 011
    {kAB, kB, kNone, kNone},       // 100
    {kB, kNone, kNone, kNone},     // 101
    {kAB, kB, kB, kAB},            // 110 value block, recharge with B
    {kNone, kNone, kNone, kNone},  // 111 blocked
};

// Rows indexed by C1C2C3; columns write keys, read access bits, write access bits, read key B.
constexpr int kTrailerRights[8][4] = {
    {kA, kA, kNone, kA},         // 000
    {kA, kA, kA, kA},            // 001 transport configuration
    {kNone, kA, kNone, kA},      // 010
    {kB, kAB, kB, kNone},        // 011
    {kB, kAB, kNone, kNone},     // 100
    {kNone, kAB, kB, kNone},     // 101
    {kNone, kAB, kNone, kNone},  // 110
    {kNone, kAB, kNone, kNone},  // 111
};

int maskOf(MfcKey key) {
    return key == MfcKey::A ? kA : kB;
}

int bitOf(int bits, int position) {
    return (bits >> position) & 1;
}

}  // namespace

bool mfcDataRight(int bits, MfcDataRight right, MfcKey key) {
    // The enum value is the column number, so the order of MfcDataRight must match the table
    // columns. Masking with 7 keeps the row inside the table.
    return (kDataRights[bits & 7][static_cast<int>(right)] & maskOf(key)) != 0;
}

bool mfcTrailerRight(int bits, MfcTrailerRight right, MfcKey key) {
    return (kTrailerRights[bits & 7][static_cast<int>(right)] & maskOf(key)) != 0;
}

// Regroups the bits from one number per block to one nibble per condition, with block 0 in the
// lowest bit. Data blocks at 000 and a trailer at 001 give c1 = 0, c2 = 0, c3 = 8, hence FF 07 80.
QByteArray mfcAccessBytes(const std::array<int, 4>& bits) {
    int c1 = 0;
    int c2 = 0;
    int c3 = 0;
    for (int block = 0; block < 4; ++block) {
        c1 |= bitOf(bits[block], 2) << block;
        c2 |= bitOf(bits[block], 1) << block;
        c3 |= bitOf(bits[block], 0) << block;
    }
    QByteArray bytes(3, '\0');
    bytes[0] = static_cast<char>(((~c2 & 0xF) << 4) | (~c1 & 0xF));
    bytes[1] = static_cast<char>((c1 << 4) | (~c3 & 0xF));
    bytes[2] = static_cast<char>((c3 << 4) | c2);
    return bytes;
}

// Value 100 at address 4 gives 64 00 00 00, 9B FF FF FF, 64 00 00 00, 04 FB 04 FB.
QByteArray mfcValueBlock(qint32 value, quint8 address) {
    QByteArray plain(4, '\0');
    qToLittleEndian(value, plain.data());
    QByteArray inverse(4, '\0');
    qToLittleEndian(~value, inverse.data());
    const char a = static_cast<char>(address);
    const char notA = static_cast<char>(~address);
    return plain + inverse + plain + a + notA + a + notA;
}

std::optional<MfcValue> mfcValueOf(const QByteArray& block) {
    if (block.size() != 16) {
        return std::nullopt;
    }
    const qint32 value = qFromLittleEndian<qint32>(block.constData());
    const quint8 address = static_cast<quint8>(block[12]);
    // Rebuilding the block from its first copy and comparing all 16 bytes checks every copy and
    // inverse at once.
    if (block != mfcValueBlock(value, address)) {
        return std::nullopt;
    }
    return MfcValue{value, address};
}

}  // namespace tagbench::sim
