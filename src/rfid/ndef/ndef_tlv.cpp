#include "rfid/ndef/ndef_tlv.h"

#include "rfid/ndef/ndef_error.h"
#include "rfid/ndef/ndef_message.h"

namespace tagbench::rfid {

namespace {

constexpr quint8 kNull = 0x00;
constexpr quint8 kLockControl = 0x01;
constexpr quint8 kMemoryControl = 0x02;
constexpr quint8 kNdef = 0x03;
constexpr quint8 kTerminator = 0xFE;
constexpr quint8 kLongLength = 0xFF;
constexpr int kShortLengthMax = 254;
constexpr int kControlLength = 3;

quint8 byteAt(const QByteArray& bytes, qsizetype index) {
    return quint8(bytes[index]);
}

// The area that a lock or memory control TLV describes: the position byte holds the page
// (high nibble) and the byte in it (low nibble); the page size is 2^n bytes (low nibble of the
// third byte). Lock controls give their size in bits, memory controls in bytes.
NdefReservedArea reservedArea(quint8 type, const QByteArray& value) {
    const int page = byteAt(value, 0) >> 4;
    const int offset = byteAt(value, 0) & 0x0F;
    const int pageBytes = 1 << (byteAt(value, 2) & 0x0F);
    const int size = byteAt(value, 1) == 0 && type == kLockControl ? 256 : byteAt(value, 1);
    NdefReservedArea area;
    area.kind =
        type == kLockControl ? NdefReservedArea::Kind::lockBits : NdefReservedArea::Kind::memory;
    area.start = page * pageBytes + offset;
    area.bytes = type == kLockControl ? (size + 7) / 8 : size;
    return area;
}

}  // namespace

NdefTlvArea parseNdefTlvs(const QByteArray& area) {
    if (area.size() > kMaxNdefAreaBytes) {
        throw NdefError(QStringLiteral("NDEF data area of %1 bytes exceeds the limit of %2 bytes")
                            .arg(area.size())
                            .arg(kMaxNdefAreaBytes));
    }
    NdefTlvArea result;
    qsizetype at = 0;
    while (at < area.size()) {
        const qsizetype start = at;
        const quint8 type = byteAt(area, at++);
        if (type == kNull) {
            continue;
        }
        if (type == kTerminator) {
            result.terminated = true;
            return result;
        }
        if (at >= area.size()) {
            throw NdefError(QStringLiteral("TLV at byte %1 has no length").arg(start));
        }
        qsizetype length = byteAt(area, at++);
        if (length == kLongLength) {
            if (area.size() - at < 2) {
                throw NdefError(QStringLiteral("TLV at byte %1 has a cut long length").arg(start));
            }
            length = byteAt(area, at) << 8 | byteAt(area, at + 1);
            at += 2;
        }
        if (length > area.size() - at) {
            throw NdefError(QStringLiteral("TLV at byte %1 needs %2 bytes, %3 are left")
                                .arg(start)
                                .arg(length)
                                .arg(area.size() - at));
        }
        const QByteArray value = area.mid(at, length);
        at += length;
        if (type == kNdef) {
            if (length > kMaxNdefMessageBytes) {
                throw NdefError(QStringLiteral("NDEF message of %1 bytes exceeds the limit of %2")
                                    .arg(length)
                                    .arg(kMaxNdefMessageBytes));
            }
            result.message = value;
            return result;
        }
        if (type == kLockControl || type == kMemoryControl) {
            if (length != kControlLength) {
                throw NdefError(QStringLiteral("Control TLV at byte %1 has %2 bytes instead of 3")
                                    .arg(start)
                                    .arg(length));
            }
            const NdefReservedArea reserved = reservedArea(type, value);
            result.reserved.append(reserved);
            result.controlTlvs.append(area.mid(start, at - start));
        }
        // Proprietary and unknown TLVs are skipped by their length.
    }
    return result;
}

int ndefTlvBytes(qsizetype controlBytes, qsizetype messageBytes) {
    const qsizetype header = messageBytes > kShortLengthMax ? 4 : 2;
    return int(controlBytes + header + messageBytes);
}

QByteArray buildNdefTlvs(const QByteArray& controlTlvs, const QByteArray& message, int capacity) {
    const int needed = ndefTlvBytes(controlTlvs.size(), message.size());
    if (message.size() > kMaxNdefMessageBytes || needed > capacity) {
        throw NdefError(QStringLiteral("The message needs %1 bytes; the tag holds %2")
                            .arg(needed)
                            .arg(capacity));
    }
    QByteArray out = controlTlvs;
    out.append(char(kNdef));
    if (message.size() > kShortLengthMax) {
        out.append(char(kLongLength))
            .append(char(message.size() >> 8))
            .append(char(message.size() & 0xFF));
    } else {
        out.append(char(message.size()));
    }
    out.append(message);
    if (out.size() < capacity) {
        out.append(char(kTerminator));
    }
    return out;
}

}  // namespace tagbench::rfid
