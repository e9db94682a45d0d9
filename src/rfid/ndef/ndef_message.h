#pragma once

#include <QByteArray>
#include <QList>

namespace tagbench::rfid {

// The type name format of an NDEF record (the low three bits of its header).
enum class NdefTnf : quint8 {
    empty = 0,
    wellKnown = 1,
    mime = 2,
    absoluteUri = 3,
    external = 4,
    unknown = 5,
    unchanged = 6,
    reserved = 7,
};

struct NdefRecord {
    NdefTnf tnf = NdefTnf::empty;
    QByteArray type;
    QByteArray id;
    QByteArray payload;

    bool operator==(const NdefRecord&) const = default;
};

// Bounds of a message read from a tag: the largest NDEF TLV a tag can hold is 65534 bytes.
constexpr qsizetype kMaxNdefMessageBytes = 65534;
constexpr int kMaxNdefRecords = 255;

// The records of an NDEF message. Throws NdefError for a message that breaks the record
// structure (a length beyond the data, a missing begin or end flag, bytes after the last record),
// for chunked records, and beyond the bounds above.
QList<NdefRecord> decodeNdefMessage(const QByteArray& bytes);
// The message of these records: short records where the payload fits 255 bytes, no chunks.
// Throws NdefError for no records, a type name format that takes no type, or beyond the bounds.
QByteArray encodeNdefMessage(const QList<NdefRecord>& records);

}  // namespace tagbench::rfid
