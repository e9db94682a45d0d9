/*
 * Checks the NDEF message codec from both sides: known byte strings are decoded, compared field by
 * field and encoded back, and record lists are encoded and decoded again. Broken input goes
 * through messageOf, which turns a thrown NdefError into its text, so the refusal tests pin the
 * exact wording as well as the refusal. The remaining tests sit at the limits: payload lengths
 * around the short form, the message size and the record count.
 */
#include <gtest/gtest.h>

#include "rfid/ndef/ndef_error.h"
#include "rfid/ndef/ndef_message.h"

using namespace tagbench;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Returns the text of the NdefError, or "no error" when decoding succeeds, so input that is
// wrongly accepted shows up as a text mismatch. Other exception types pass through and fail the
// test.
std::string messageOf(const QByteArray& bytes) {
    try {
        rfid::decodeNdefMessage(bytes);
    } catch (const rfid::NdefError& e) {
        return e.message().toStdString();
    }
    return "no error";
}

TEST(NdefMessage, DecodesTheForumExamples) {
    struct Case {
        // Upper-case hex without spaces, since the encoded message is compared with this very
        // text.
        const char* bytes;
        rfid::NdefTnf tnf;
        QByteArray type;
        QByteArray id;
        QByteArray payload;
    };
    const Case cases[] = {
        // URI "http://www.nfc.com": prefix code 1 and the rest of the address.
        {"D101085501"
         "6E66632E636F6D",
         rfid::NdefTnf::wellKnown,
         "U",
         {},
         hex("016E66632E636F6D")},
        // Text "Hello, world!" in English, UTF-8.
        {"D1011054"
         "02656E48656C6C6F2C20776F726C6421",
         rfid::NdefTnf::wellKnown,
         "T",
         {},
         hex("02656E48656C6C6F2C20776F726C6421")},
        // A record with an id (IL flag).
        {"D9010401"
         "55"
         "78"
         "03612E62",
         rfid::NdefTnf::wellKnown, "U", "x", hex("03612E62")},
        // The empty record of an empty message.
        {"D00000", rfid::NdefTnf::empty, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const QList<rfid::NdefRecord> records = rfid::decodeNdefMessage(hex(c.bytes));
        // Stops the test here on a wrong count, because the lines below index record 0.
        ASSERT_EQ(records.size(), 1) << c.bytes;
        EXPECT_EQ(records[0].tnf, c.tnf) << c.bytes;
        EXPECT_EQ(records[0].type, c.type) << c.bytes;
        EXPECT_EQ(records[0].id, c.id) << c.bytes;
        EXPECT_EQ(records[0].payload, c.payload) << c.bytes;
        // Encoding gives the same bytes back.
        EXPECT_EQ(rfid::encodeNdefMessage(records).toHex().toUpper(), QByteArray(c.bytes))
            << c.bytes;
    }
}

TEST(NdefMessage, LongRecordsAndSeveralRecordsRoundTrip) {
    // 300 bytes force the four-byte length, the second record carries an id, and 255 is the
    // largest payload a one-byte length can hold.
    const QList<rfid::NdefRecord> records{
        {rfid::NdefTnf::mime, "text/plain", {}, QByteArray(300, 'a')},
        {rfid::NdefTnf::wellKnown, "U", "id", hex("04") + "example.org"},
        {rfid::NdefTnf::external, "example.com:t", {}, QByteArray(255, 'b')},
    };
    const QByteArray bytes = rfid::encodeNdefMessage(records);
    // First record: MB, no SR (payload of 300 bytes), four-byte length 0000012C.
    EXPECT_EQ(bytes.left(6).toHex().toUpper(), QByteArray("820A0000012C"));
    // Last record: ME and SR, payload 255 still short.
    const qsizetype last = bytes.size() - 255 - 13 - 3;
    // The offset steps back over the payload, the 13 characters of "example.com:t" and three
    // header bytes (flags, type length, payload length). 0x54 is ME 0x40 plus SR 0x10 plus type
    // name format 4.
    EXPECT_EQ(quint8(bytes[last]), 0x54);
    EXPECT_EQ(quint8(bytes[last + 2]), 0xFF);
    EXPECT_EQ(rfid::decodeNdefMessage(bytes), records);
}

TEST(NdefMessage, RefusesBrokenStructureWithOneLine) {
    // Records are counted from 1 in the messages. The first byte selects most cases: 0x51 lacks MB
    // (0x80), 0x91 lacks ME (0x40), and 0xC1 lacks SR (0x10), so four length bytes follow.
    const std::pair<const char*, const char*> cases[] = {
        {"B1010155"
         "00",
         "NDEF record 1: chunked records are not supported"},
        {"D6000000", "NDEF record 1: chunked records are not supported"},  // TNF unchanged
        {"D7010055", "NDEF record 1: the type name format 7 is reserved"},
        {"5101015500", "NDEF record 1: the first record lacks the begin flag"},
        {"9101015500"
         "D101015500",
         "NDEF record 2: a later record has the begin flag"},
        {"9101015500", "NDEF message ends without its last record"},
        {"D101015500"
         "00",
         "NDEF message has 1 bytes after its last record"},
        {"D1010855016E", "NDEF record 1: the payload needs 8 bytes, 2 are left"},
        {"C101FFFFFFFF55", "NDEF record 1: the payload needs 4294967295 bytes, 0 are left"},
        {"C101FFFF", "NDEF record 1: the payload length needs 4 bytes, 2 are left"},
        {"D9010101", "NDEF record 1: the type needs 1 bytes, 0 are left"},
        {"D1", "NDEF record 1: the type length needs 1 bytes, 0 are left"},
        {"D1000100", "NDEF record 1: the record names no type"},
        {"D0000100", "NDEF record 1: an empty record carries data"},
        {"D501015500", "NDEF record 1: a record of unknown type names a type"},
    };
    for (const auto& [bytes, message] : cases) {
        EXPECT_EQ(messageOf(hex(bytes)), message) << bytes;
    }
}

TEST(NdefMessage, BoundsTheMessageAndTheRecordCount) {
    // A zero first byte has no begin flag, so getting the size message shows that the size is
    // checked before the records.
    EXPECT_EQ(messageOf(QByteArray(rfid::kMaxNdefMessageBytes + 1, '\0')),
              "NDEF message of 65535 bytes exceeds the limit of 65534 bytes");
    // 256 tiny records: one past the count limit.
    QByteArray many = hex("91010054");
    // No record here has the end flag, so the count limit has to be reported before the missing
    // last record.
    for (int i = 0; i < 255; ++i) {
        many += hex("11010054");
    }
    EXPECT_EQ(messageOf(many), "NDEF message has more than 255 records");
    EXPECT_THROW(rfid::encodeNdefMessage({}), rfid::NdefError);
    const rfid::NdefRecord huge{rfid::NdefTnf::mime, "a/b", {}, QByteArray(70000, 'x')};
    EXPECT_THROW(rfid::encodeNdefMessage({huge}), rfid::NdefError);
}

}  // namespace
