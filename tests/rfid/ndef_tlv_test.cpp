/*
 * Tests how the NDEF data area of a tag is found, read and filled. A capability container gives
 * the start, size and write access of the area; parseNdefTlvs then walks the area's TLV blocks to
 * the message, and buildNdefTlvs lays a message out again within a given capacity. Type 2 and Type
 * 5 tags have separate container parsers but share the result type and the TLV code. Bad input
 * ends in an NdefError, whose exact text is compared through errorOf.
 */
#include <gtest/gtest.h>

#include "rfid/ndef/ndef_capability.h"
#include "rfid/ndef/ndef_error.h"
#include "rfid/ndef/ndef_tlv.h"

using namespace tagbench;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Runs the callable and returns the error text, or "no error" when nothing is thrown, so an
// unexpected success fails with a readable difference.
template <typename F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const rfid::NdefError& e) {
        return e.message().toStdString();
    }
    return "no error";
}

TEST(NdefCapability, ReadsTypeTwoAndTypeFiveContainers) {
    struct Case {
        bool type5;
        const char* bytes;
        int areaStart;
        int areaBytes;
        bool writable;
    };
    // The size is stored in units of eight bytes: 0x12 is 18, so 144 bytes, and the two-byte 03FF
    // is 1023, so 8184. A Type 2 area starts at byte 16; a Type 5 area starts right after its
    // container of four or eight bytes. Write access is closed by 0F in the last byte for Type 2,
    // and by the two low bits of the second byte for Type 5 (0x43).
    const Case cases[] = {
        {false, "E1101200", 16, 144, true},  // NTAG 213
        {false, "E1103E00", 16, 496, true},  // NTAG 215
        {false, "E1106D00", 16, 872, true},  // NTAG 216
        {false, "E110060F", 16, 48, false},  // Ultralight made read-only
        {true, "E1400D01", 4, 104, true},          {true, "E1430D00", 4, 104, false},
        {true, "E2400000000003FF", 8, 8184, true},  // long form, two-byte MLEN
    };
    for (const Case& c : cases) {
        const rfid::NdefCapability cc = c.type5 ? rfid::parseType5Capability(hex(c.bytes))
                                                : rfid::parseType2Capability(hex(c.bytes));
        EXPECT_EQ(cc.areaStart, c.areaStart) << c.bytes;
        EXPECT_EQ(cc.areaBytes, c.areaBytes) << c.bytes;
        EXPECT_EQ(cc.writable, c.writable) << c.bytes;
        // The raw container is kept because readOnlyCapability derives the new one from it.
        EXPECT_EQ(cc.bytes, hex(c.bytes)) << c.bytes;
    }
    // Just the write access changes, 00 to 0F here and 0x40 to 0x43 below; size and feature bytes
    // stay as they were.
    EXPECT_EQ(rfid::readOnlyCapability(rfid::parseType2Capability(hex("E1101200"))),
              hex("E110120F"));
    EXPECT_EQ(rfid::readOnlyCapability(rfid::parseType5Capability(hex("E1400D01"))),
              hex("E1430D01"));
}

TEST(NdefCapability, RefusesMissingOrForeignContainers) {
    EXPECT_EQ(errorOf([] { rfid::parseType2Capability(hex("00000000")); }),
              "The tag is not NDEF formatted (capability container 00000000)");
    EXPECT_EQ(errorOf([] { rfid::parseType2Capability(hex("E120")); }),
              "The tag is not NDEF formatted (capability container E120)");
    // Type 2 keeps the major version in the high four bits (0x20), Type 5 in the two highest bits
    // (0x80), so both containers say 2.0.
    EXPECT_EQ(errorOf([] { rfid::parseType2Capability(hex("E1201200")); }),
              "NDEF mapping version 2.0 is not supported (only 1.x)");
    EXPECT_EQ(errorOf([] { rfid::parseType5Capability(hex("E1800D00")); }),
              "NDEF mapping version 2.0 is not supported (only 1.x)");
    EXPECT_EQ(errorOf([] { rfid::parseType5Capability(hex("E2400000")); }),
              "The long capability container needs 8 bytes, got 4");
}

TEST(NdefTlvs, FindsTheMessageBehindNullAndControlTlvs) {
    // Ultralight C style: a lock control TLV naming 16 lock bits at page 40, a NULL TLV, a
    // memory control TLV, then the NDEF TLV of a URI record and the terminator.
    const QByteArray area =
        hex("0103A01044"
            "00"
            "0203B00244"
            "030C"
            "D101085501"
            "6E66632E636F6D"
            "FE");
    const rfid::NdefTlvArea tlvs = rfid::parseNdefTlvs(area);
    // The message is optional and is dereferenced next.
    ASSERT_TRUE(tlvs.message);
    EXPECT_EQ(*tlvs.message, hex("D101085501") + "nfc.com");
    // Control TLVs are kept byte for byte without the NULL TLV between them, in the form
    // buildNdefTlvs takes as its first argument.
    EXPECT_EQ(tlvs.controlTlvs, hex("0103A01044") + hex("0203B00244"));
    ASSERT_EQ(tlvs.reserved.size(), 2);
    // A0 is block 10, offset 0, and the low digit 4 of 44 makes a block 2^4 = 16 bytes, so the
    // start is 160. The size 0x10 counts bits for a lock TLV, giving two bytes; for the memory TLV
    // below, 02 counts bytes.
    EXPECT_EQ(tlvs.reserved[0].start, 160);
    EXPECT_EQ(tlvs.reserved[0].bytes, 2);
    EXPECT_EQ(tlvs.reserved[1].start, 176);
    EXPECT_EQ(tlvs.reserved[1].bytes, 2);
    // An empty NDEF TLV is an empty message; a terminator first means no message at all.
    EXPECT_EQ(rfid::parseNdefTlvs(hex("0300FE")).message, QByteArray());
    const rfid::NdefTlvArea blank = rfid::parseNdefTlvs(hex("FE000000"));
    EXPECT_FALSE(blank.message);
    EXPECT_TRUE(blank.terminated);
    // The three-byte length form.
    const QByteArray longTlv = hex("03FF012C") + QByteArray(300, 'x') + hex("FE");
    // FF announces a two-byte length, 012C = 300.
    EXPECT_EQ(rfid::parseNdefTlvs(longTlv).message->size(), 300);
}

TEST(NdefTlvs, EveryLengthIsCheckedBeforeUse) {
    // Positions are those of the TLV's first byte: in "0003FF01" a NULL TLV takes byte 0, so the
    // error names byte 1. In the last case the block itself fits, and its length of 2 is what is
    // refused.
    const std::pair<const char*, const char*> cases[] = {
        {"03", "TLV at byte 0 has no length"},
        {"0003FF01", "TLV at byte 1 has a cut long length"},
        {"030A0102", "TLV at byte 0 needs 10 bytes, 2 are left"},
        {"03FFFFFF00", "TLV at byte 0 needs 65535 bytes, 1 are left"},
        {"010201020300", "Control TLV at byte 0 has 2 bytes instead of 3"},
    };
    for (const auto& [bytes, message] : cases) {
        EXPECT_EQ(errorOf([&] { rfid::parseNdefTlvs(hex(bytes)); }), message) << bytes;
    }
    EXPECT_EQ(errorOf([] { rfid::parseNdefTlvs(QByteArray(rfid::kMaxNdefAreaBytes + 1, '\0')); }),
              "NDEF data area of 65537 bytes exceeds the limit of 65536 bytes");
}

TEST(NdefTlvs, BuildChecksTheCapacity) {
    // With its two header bytes the message takes 12 bytes, and a terminator makes 13.
    const QByteArray message(10, 'm');
    // Room to spare: TLV, message and terminator.
    EXPECT_EQ(rfid::buildNdefTlvs({}, message, 48), hex("030A") + message + hex("FE"));
    // Exactly full: no room for the terminator, which may then be left out.
    EXPECT_EQ(rfid::buildNdefTlvs({}, message, 12), hex("030A") + message);
    // Five control bytes plus 12 make 17; the terminator is not counted in the need.
    EXPECT_EQ(errorOf([&] { rfid::buildNdefTlvs(hex("0103A01044"), message, 16); }),
              "The message needs 17 bytes; the tag holds 16");
    const QByteArray big(300, 'b');
    // From 255 bytes on the header grows from two to four bytes, so 300 bytes need 304.
    EXPECT_EQ(rfid::buildNdefTlvs({}, big, 496).left(4), hex("03FF012C"));
    EXPECT_EQ(errorOf([&] { rfid::buildNdefTlvs({}, big, 303); }),
              "The message needs 304 bytes; the tag holds 303");
    // Whatever is built reads back.
    EXPECT_EQ(rfid::parseNdefTlvs(rfid::buildNdefTlvs({}, big, 496)).message, big);
}

}  // namespace
