/*
 * Converts between the byte form of an NDEF message and its list of records. Decoding walks the
 * bytes once with a Cursor, which checks each field against what is left, so a false length ends
 * in an NdefError instead of a read past the end. Encoding writes the fields in the order decoding
 * reads them. Both directions share checkTypeRules and the limits on records and total size.
 */
#include "rfid/ndef/ndef_message.h"

#include "rfid/ndef/ndef_error.h"

namespace tagbench::rfid {

namespace {

constexpr quint8 kMessageBegin = 0x80;
constexpr quint8 kMessageEnd = 0x40;
constexpr quint8 kChunk = 0x20;
constexpr quint8 kShortRecord = 0x10;
constexpr quint8 kIdLength = 0x08;
constexpr quint8 kTnfMask = 0x07;
constexpr qsizetype kShortPayload = 255;
constexpr qsizetype kMaxField = 255;

// Takes the index from 0 and reports it from 1, so index 0 appears as "NDEF record 1".
NdefError recordError(int index, const QString& what) {
    return NdefError(QStringLiteral("NDEF record %1: %2").arg(index + 1).arg(what));
}

// Reads fields front to back; every read checks what is left first.
class Cursor {
public:
    // Keeps a reference to the bytes, so they must outlive the cursor. The record index serves
    // only the error texts.
    Cursor(const QByteArray& bytes, int record) : m_bytes(bytes), m_record(record) {}

    bool atEnd() const { return m_position >= m_bytes.size(); }
    qsizetype position() const { return m_position; }

    // Reads a big-endian number and moves past it: 00 00 01 2C with width 4 gives 300. A width
    // above 4 would push the top bytes out of the result.
    quint32 number(int width, const char* field) {
        need(width, field);
        quint32 value = 0;
        for (int i = 0; i < width; ++i) {
            value = (value << 8) | static_cast<quint8>(m_bytes[m_position++]);
        }
        return value;
    }

    QByteArray take(quint32 length, const char* field) {
        need(length, field);
        const QByteArray part = m_bytes.mid(m_position, qsizetype(length));
        m_position += qsizetype(length);
        return part;
    }

    void setRecord(int record) { m_record = record; }

private:
    // Compares in 64 bits, so a declared length up to 0xFFFFFFFF is judged before take() converts
    // it to a signed size. The position cannot pass the end, because it advances only after this
    // check, and so the subtraction is not negative.
    void need(quint64 length, const char* field) const {
        const quint64 left = quint64(m_bytes.size() - m_position);
        if (length > left) {
            throw recordError(m_record, QStringLiteral("the %1 needs %2 bytes, %3 are left")
                                            .arg(QLatin1String(field))
                                            .arg(length)
                                            .arg(left));
        }
    }

    const QByteArray& m_bytes;
    qsizetype m_position = 0;
    int m_record;
};

// Ties the type name format to the fields it permits. A record of unknown type may still have an
// id and a payload; the default branch covers the formats that need a type: well-known, MIME,
// absolute URI and external.
void checkTypeRules(const NdefRecord& record, int index) {
    switch (record.tnf) {
        case NdefTnf::empty:
            if (!record.type.isEmpty() || !record.id.isEmpty() || !record.payload.isEmpty()) {
                throw recordError(index, QStringLiteral("an empty record carries data"));
            }
            return;
        case NdefTnf::unknown:
            if (!record.type.isEmpty()) {
                throw recordError(index, QStringLiteral("a record of unknown type names a type"));
            }
            return;
        case NdefTnf::unchanged:
            throw recordError(index, QStringLiteral("chunked records are not supported"));
        case NdefTnf::reserved:
            throw recordError(index, QStringLiteral("the type name format 7 is reserved"));
        default:
            if (record.type.isEmpty()) {
                throw recordError(index, QStringLiteral("the record names no type"));
            }
            return;
    }
}

}  // namespace

QList<NdefRecord> decodeNdefMessage(const QByteArray& bytes) {
    if (bytes.size() > kMaxNdefMessageBytes) {
        throw NdefError(QStringLiteral("NDEF message of %1 bytes exceeds the limit of %2 bytes")
                            .arg(bytes.size())
                            .arg(kMaxNdefMessageBytes));
    }
    // No bytes decode to no records without an error, while encodeNdefMessage refuses an empty
    // list, so this case does not round-trip.
    if (bytes.isEmpty()) {
        return {};
    }
    QList<NdefRecord> records;
    Cursor cursor(bytes, 0);
    bool ended = false;
    // Leaves normally only after a record with the end flag; running out of bytes before that
    // throws. Each pass consumes at least a header, and the record limit bounds the list.
    while (!ended) {
        const int index = int(records.size());
        if (index >= kMaxNdefRecords) {
            throw NdefError(
                QStringLiteral("NDEF message has more than %1 records").arg(kMaxNdefRecords));
        }
        cursor.setRecord(index);
        if (cursor.atEnd()) {
            throw NdefError(QStringLiteral("NDEF message ends without its last record"));
        }
        const quint8 header = quint8(cursor.number(1, "header"));
        // The begin flag must be set on the first record and on no other, so the two conditions
        // have to agree.
        if (((header & kMessageBegin) != 0) != (index == 0)) {
            throw recordError(index, index == 0
                                         ? QStringLiteral("the first record lacks the begin flag")
                                         : QStringLiteral("a later record has the begin flag"));
        }
        if ((header & kChunk) != 0) {
            throw recordError(index, QStringLiteral("chunked records are not supported"));
        }
        NdefRecord record;
        record.tnf = NdefTnf(header & kTnfMask);
        // The order of these reads is the layout on the tag: the three lengths come first, then
        // type, id and payload. For header 0xD1 (begin, end, short, format 1) the payload length
        // takes one byte and no id length follows.
        const quint32 typeLength = cursor.number(1, "type length");
        const quint32 payloadLength =
            cursor.number((header & kShortRecord) != 0 ? 1 : 4, "payload length");
        const quint32 idLength = (header & kIdLength) != 0 ? cursor.number(1, "id length") : 0;
        record.type = cursor.take(typeLength, "type");
        record.id = cursor.take(idLength, "id");
        record.payload = cursor.take(payloadLength, "payload");
        checkTypeRules(record, index);
        records.append(std::move(record));
        // Set only after the record has passed its checks and been stored, so the last record is
        // part of the result.
        ended = (header & kMessageEnd) != 0;
    }
    if (!cursor.atEnd()) {
        throw NdefError(QStringLiteral("NDEF message has %1 bytes after its last record")
                            .arg(bytes.size() - cursor.position()));
    }
    return records;
}

QByteArray encodeNdefMessage(const QList<NdefRecord>& records) {
    if (records.isEmpty()) {
        throw NdefError(QStringLiteral("An NDEF message needs at least one record"));
    }
    if (records.size() > kMaxNdefRecords) {
        throw NdefError(
            QStringLiteral("An NDEF message holds at most %1 records").arg(kMaxNdefRecords));
    }
    QByteArray out;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const NdefRecord& record = records[i];
        const int index = int(i);
        checkTypeRules(record, index);
        // Both lengths are written as a single byte, so a longer field would be cut to a wrong
        // length.
        if (record.type.size() > kMaxField || record.id.size() > kMaxField) {
            throw recordError(index, QStringLiteral("type and id hold at most 255 bytes each"));
        }
        quint8 header = quint8(record.tnf);
        header |= i == 0 ? kMessageBegin : 0;
        header |= i == records.size() - 1 ? kMessageEnd : 0;
        // 255 payload bytes still fit the one-byte length; 256 need the four-byte form 00 00 01
        // 00, highest byte first.
        const bool shortRecord = record.payload.size() <= kShortPayload;
        header |= shortRecord ? kShortRecord : 0;
        // The flag and the length byte below depend on the same condition, since the decoder
        // expects the byte exactly when the flag is set.
        header |= record.id.isEmpty() ? 0 : kIdLength;
        out.append(char(header));
        out.append(char(record.type.size()));
        const quint32 length = quint32(record.payload.size());
        if (shortRecord) {
            out.append(char(length));
        } else {
            for (int shift = 24; shift >= 0; shift -= 8) {
                out.append(char((length >> shift) & 0xFF));
            }
        }
        if (!record.id.isEmpty()) {
            out.append(char(record.id.size()));
        }
        out.append(record.type).append(record.id).append(record.payload);
        // Checked after each record, so an oversized list stops at the record that crosses the
        // limit.
        if (out.size() > kMaxNdefMessageBytes) {
            throw NdefError(QStringLiteral("NDEF message exceeds the limit of %1 bytes")
                                .arg(kMaxNdefMessageBytes));
        }
    }
    return out;
}

}  // namespace tagbench::rfid
