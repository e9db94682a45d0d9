/*
 * Checks the conversion between hex text and bytes in both directions. Most inputs go through both
 * readers, which must agree on the bytes and differ only in how they report a bad pair:
 * hexStringToBytes throws a FormatException, tryHexStringToBytes returns nullopt. A round trip
 * over all 256 byte values ties the writer to the reader.
 */
#include <gtest/gtest.h>

#include "rfid/hex_string.h"

using namespace tagbench;

namespace {

TEST(HexStringToBytes, ReadsPairsInEitherCase) {
    // The lengths are given explicitly so that the byte arrays do not depend on a terminating
    // zero.
    const std::pair<const char*, QByteArray> cases[] = {
        {"0aFF", QByteArray("\x0a\xff", 2)},
        {"ABC", QByteArray("\xab", 1)},  // a trailing single digit is ignored
        {"", QByteArray()},
        {"7", QByteArray()},
        {"00", QByteArray(1, '\0')},
        {"DeadBeef", QByteArray("\xde\xad\xbe\xef", 4)},
        {"0123456789abcdef", QByteArray("\x01\x23\x45\x67\x89\xab\xcd\xef", 8)},
        {"12Z", QByteArray("\x12", 1)},  // the ignored tail is not checked either
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(rfid::hexStringToBytes(QString::fromLatin1(text)), bytes) << text;
        EXPECT_EQ(rfid::tryHexStringToBytes(QString::fromLatin1(text)), bytes) << text;
    }
}

TEST(HexStringToBytes, RejectsAPairThatIsNotHex) {
    // Signs, blanks and the "0x" prefix are things a general number parser may accept, so each
    // pair must be checked digit by digit. U+0661 is a digit in Unicode but not a hex digit.
    const char16_t* cases[] = {u"zz", u"0G", u"AB-1",      u"+1",
                               u" 1", u"0x", u"AB\u00e9F", u"A\u0661"};
    for (const char16_t* text : cases) {
        const QString input = QString::fromUtf16(text);
        EXPECT_THROW(rfid::hexStringToBytes(input), rfid::FormatException) << input.toStdString();
        EXPECT_EQ(rfid::tryHexStringToBytes(input), std::nullopt) << input.toStdString();
    }
}

TEST(HexStringToBytes, ErrorNamesTheBadPair) {
    try {
        // The pairs are 00, AA, xY and 11, so the third one must be quoted in the message, in its
        // original case.
        rfid::hexStringToBytes(u"00AAxY11");
        FAIL() << "no exception";
    } catch (const rfid::FormatException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"xY\""))) << e.message().toStdString();
        EXPECT_TRUE(e.toString().startsWith(QStringLiteral("FormatException: ")));
    }
}

TEST(ToHexString, UpperCasePairsWithoutSeparators) {
    EXPECT_EQ(rfid::toHexString(QByteArray("\x00\xab", 2)), QStringLiteral("00AB"));
    EXPECT_EQ(rfid::toHexString(QByteArray()), QString());
    QByteArray all;
    for (int i = 0; i < 256; ++i) {
        all.append(static_cast<char>(i));
    }
    // Byte i occupies the two characters from position 2 * i, so 256 bytes give 512 characters and
    // 0x9f is found at 318.
    const QString text = rfid::toHexString(all);
    ASSERT_EQ(text.size(), 512);
    EXPECT_EQ(text.mid(2 * 0x9f, 2), QStringLiteral("9F"));
    EXPECT_EQ(rfid::hexStringToBytes(text), all);
    EXPECT_EQ(rfid::hexStringToBytes(text.toLower()), all);
}

}  // namespace
