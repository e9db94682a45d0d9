/*
 * Decodes the container bytes at the start of a tag's NDEF memory into one common structure and
 * derives a write-protected copy of them. Each parser checks length and magic number first, then
 * the version, and only then fills in area and access, so a returned structure has passed those
 * checks. The raw bytes are kept in it because readOnlyCapability edits them rather than encoding
 * the fields again.
 */
#include "rfid/ndef/ndef_capability.h"

#include "rfid/ndef/ndef_error.h"

namespace tagbench::rfid {

namespace {

constexpr quint8 kMagic = 0xE1;
constexpr quint8 kMagicLong = 0xE2;  // Type 5 with two-byte block addresses
constexpr int kType2AreaStart = 16;  // page 4
constexpr quint8 kType2NoAccess = 0x0F;
constexpr quint8 kType5WriteNever = 0x03;

quint8 byteAt(const QByteArray& bytes, int index) {
    return quint8(bytes[index]);
}

void checkVersion(int major, int minor) {
    if (major != 1) {
        throw NdefError(QStringLiteral("NDEF mapping version %1.%2 is not supported (only 1.x)")
                            .arg(major)
                            .arg(minor));
    }
}

NdefError notFormatted(const QByteArray& bytes) {
    return NdefError(QStringLiteral("The tag is not NDEF formatted (capability container %1)")
                         .arg(QString::fromLatin1(bytes.toHex().toUpper())));
}

}  // namespace

NdefCapability parseType2Capability(const QByteArray& page3) {
    if (page3.size() < 4 || byteAt(page3, 0) != kMagic) {
        throw notFormatted(page3.left(4));
    }
    NdefCapability cc;
    cc.kind = NdefCapability::Kind::type2;
    // Major and minor version are the two nibbles: 0x10 is 1.0.
    cc.majorVersion = byteAt(page3, 1) >> 4;
    cc.minorVersion = byteAt(page3, 1) & 0x0F;
    checkVersion(cc.majorVersion, cc.minorVersion);
    cc.areaStart = kType2AreaStart;
    // The size byte counts units of 8 bytes: 0x12 gives 18 * 8 = 144.
    cc.areaBytes = byteAt(page3, 2) * 8;
    cc.readable = (byteAt(page3, 3) >> 4) == 0;
    cc.writable = (byteAt(page3, 3) & 0x0F) == 0;
    cc.bytes = page3.left(4);
    return cc;
}

NdefCapability parseType5Capability(const QByteArray& firstBytes) {
    const bool magic = firstBytes.size() >= 4 &&
                       (byteAt(firstBytes, 0) == kMagic || byteAt(firstBytes, 0) == kMagicLong);
    if (!magic) {
        throw notFormatted(firstBytes.left(4));
    }
    NdefCapability cc;
    cc.kind = NdefCapability::Kind::type5;
    // One byte packs four two-bit fields, from the top: major, minor, read access, write access.
    // 0x40 is version 1.0 with both accesses open.
    const quint8 access = byteAt(firstBytes, 1);
    cc.majorVersion = access >> 6;
    cc.minorVersion = (access >> 4) & 0x03;
    checkVersion(cc.majorVersion, cc.minorVersion);
    cc.readable = ((access >> 2) & 0x03) == 0;
    cc.writable = (access & 0x03) == 0;
    if (byteAt(firstBytes, 2) != 0) {
        cc.areaStart = 4;
        cc.areaBytes = byteAt(firstBytes, 2) * 8;
    } else {
        if (firstBytes.size() < 8) {
            throw NdefError(QStringLiteral("The long capability container needs 8 bytes, got %1")
                                .arg(firstBytes.size()));
        }
        cc.areaStart = 8;
        // The long form has its size in bytes 6 and 7, high byte first, again in units of 8: 01 00
        // gives 256 * 8 = 2048.
        cc.areaBytes = (byteAt(firstBytes, 6) << 8 | byteAt(firstBytes, 7)) * 8;
    }
    // The data area follows the container directly, so its start is also the container's length.
    cc.bytes = firstBytes.left(cc.areaStart);
    return cc;
}

// Expects bytes filled by one of the parsers, as it indexes them without a size check. Only the
// write bits are raised, and read access stays: for type 5, 0x40 becomes 0x43.
QByteArray readOnlyCapability(const NdefCapability& capability) {
    QByteArray bytes = capability.bytes;
    if (capability.kind == NdefCapability::Kind::type2) {
        bytes[3] = char((byteAt(bytes, 3) & 0xF0) | kType2NoAccess);
    } else {
        bytes[1] = char(byteAt(bytes, 1) | kType5WriteNever);
    }
    return bytes;
}

}  // namespace tagbench::rfid
