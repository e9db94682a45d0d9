/*
 * Checks the way from an EPC written as text to the hex of a tag and back. Pure-identity URIs, tag
 * URIs, element strings and Digital Links go through encodeEpcText, while the template and random
 * tests hand an EpcIdentity to encodeEpc. Fixed tables pin down the hex, the tag URIs and the
 * start of each refusal. The random test has no expected values: it takes the decoder as the
 * encoder's counterpart and feeds the URIs the encoder gives back into the parser.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "rfid/epc_decoder.h"
#include "rfid/epc_encoder.h"
#include "rfid/epc_identity_parser.h"
#include "rfid/epc_schemes.h"

using namespace tagbench;

namespace {

// One row of the table: what goes in, the options given with it, and what must come out. A filter
// of -1 means none is given, since 0 is a filter value in its own right.
struct Example {
    const char* input;
    const char* scheme;
    int filter;
    int prefixLength;  // 0: not given
    const char* hex;
    const char* tagUri;
};

// Turns the table's plain numbers into options, leaving the filter unset for -1 and the prefix
// length unset for 0. Unset and given must stay apart: a filter passed next to a tag URI is
// compared with the one in the URI, as the refusals show.
rfid::EpcOptions options(const char* scheme, int filter, int prefixLength) {
    rfid::EpcOptions given;
    given.scheme = QString::fromLatin1(scheme);
    if (filter >= 0) {
        given.filter = filter;
    }
    if (prefixLength > 0) {
        given.prefixLength = prefixLength;
    }
    return given;
}

// The Tag Data Standard's worked examples, each from its pure-identity URI and, where the kind
// has one, from its element string and Digital Link URI; the new long schemes lay out the same
// fields.
TEST(EncodeEpc, GivesTheHexAndTagUriOfTheWorkedExamples) {
    // In (01)80614141123458 with a prefix length of 7 the indicator digit 8 comes first, then the
    // prefix 0614141, the item 12345 and the check digit 8; the URI moves the indicator in front
    // of the item, giving 812345. The filter shows in the second byte of the hex: 3 gives 74, and
    // none given gives 14, the same as 0.
    const Example examples[] = {
        {"urn:epc:id:sgtin:0614141.812345.6789", "", 3, 0, "3074257BF7194E4000001A85",
         "urn:epc:tag:sgtin-96:3.0614141.812345.6789"},
        {"(01)80614141123458(21)6789", "", 3, 7, "3074257BF7194E4000001A85",
         "urn:epc:tag:sgtin-96:3.0614141.812345.6789"},
        {"https://id.gs1.org/01/80614141123458/21/6789?17=201231", "", 3, 7,
         "3074257BF7194E4000001A85", "urn:epc:tag:sgtin-96:3.0614141.812345.6789"},
        {"urn:epc:tag:sgtin-96:3.0614141.812345.6789", "", -1, 0, "3074257BF7194E4000001A85",
         "urn:epc:tag:sgtin-96:3.0614141.812345.6789"},
        {"(01)00614141123452(21)6789", "", -1, 7, "3014257BF40C0E4000001A85",
         "urn:epc:tag:sgtin-96:0.0614141.012345.6789"},
        {"urn:epc:id:sgtin:0614141.712345.32a%2Fb", "sgtin-198", 3, 0,
         "3674257BF6B7A659B2C2BF100000000000000000000000000000",
         "urn:epc:tag:sgtin-198:3.0614141.712345.32a%2Fb"},
        {"https://example.com/01/70614141123451/21/32a%2Fb", "SGTIN-198", 3, 7,
         "3674257BF6B7A659B2C2BF100000000000000000000000000000",
         "urn:epc:tag:sgtin-198:3.0614141.712345.32a%2Fb"},
        {"urn:epc:id:sscc:0614141.1234567890", "", 3, 0, "3174257BF4499602D2000000",
         "urn:epc:tag:sscc-96:3.0614141.1234567890"},
        {"(00)106141412345678908", "", 3, 7, "3174257BF4499602D2000000",
         "urn:epc:tag:sscc-96:3.0614141.1234567890"},
        {"urn:epc:id:sgln:0614141.12345.400", "", 3, 0, "3274257BF460720000000190",
         "urn:epc:tag:sgln-96:3.0614141.12345.400"},
        {"(414)0614141123452(254)400", "", 3, 7, "3274257BF460720000000190",
         "urn:epc:tag:sgln-96:3.0614141.12345.400"},
        {"https://id.gs1.org/414/0614141123452", "", 3, 7, "3274257BF460720000000000",
         "urn:epc:tag:sgln-96:3.0614141.12345.0"},
        {"urn:epc:id:sgln:0614141.12345.32a%2Fb", "sgln-195", 3, 0,
         "3974257BF46072CD9615F8800000000000000000000000000000",
         "urn:epc:tag:sgln-195:3.0614141.12345.32a%2Fb"},
        {"urn:epc:id:grai:0614141.12345.5678", "", 3, 0, "3374257BF40C0E400000162E",
         "urn:epc:tag:grai-96:3.0614141.12345.5678"},
        {"(8003)006141411234525678", "", 3, 7, "3374257BF40C0E400000162E",
         "urn:epc:tag:grai-96:3.0614141.12345.5678"},
        {"urn:epc:id:grai:0614141.12345.32a%2Fb", "grai-170", 3, 0,
         "3774257BF40C0E59B2C2BF1000000000000000000000",
         "urn:epc:tag:grai-170:3.0614141.12345.32a%2Fb"},
        {"(8003)0061414112345232a/b", "grai-170", 3, 7,
         "3774257BF40C0E59B2C2BF1000000000000000000000",
         "urn:epc:tag:grai-170:3.0614141.12345.32a%2Fb"},
        {"urn:epc:id:giai:0614141.12345400", "", 3, 0, "3474257BF400000000BC6038",
         "urn:epc:tag:giai-96:3.0614141.12345400"},
        {"https://id.gs1.org/8004/061414112345400", "", 3, 7, "3474257BF400000000BC6038",
         "urn:epc:tag:giai-96:3.0614141.12345400"},
        {"urn:epc:id:giai:0614141.12345400", "giai-202", 3, 0,
         "3874257BF58B266D1AB460C00000000000000000000000000000",
         "urn:epc:tag:giai-202:3.0614141.12345400"},
    };
    for (const Example& example : examples) {
        const QString input = QString::fromLatin1(example.input);
        const rfid::EncodedEpc encoded = rfid::encodeEpcText(
            input, options(example.scheme, example.filter, example.prefixLength));
        EXPECT_EQ(encoded.hex, QString::fromLatin1(example.hex)) << example.input;
        EXPECT_EQ(encoded.tagUri, QString::fromLatin1(example.tagUri)) << example.input;
        // The pure identity must match what the decoder reads from the hex, so encoder and decoder
        // are held to one another and not only to the table.
        EXPECT_EQ(encoded.uri, rfid::decodeEpcUri(encoded.hex)) << example.input;
        // The hex fills whole 16-bit words: 96 bits make 24 digits, while 198 bits are padded to
        // 208 and make 52.
        EXPECT_EQ(encoded.hex.size(), rfid::epc::hexLength(encoded.bits)) << example.input;
        EXPECT_TRUE(QString::fromLatin1(example.tagUri).contains(encoded.scheme));
    }
}

struct Refusal {
    const char* input;
    const char* scheme;
    int filter;
    int prefixLength;
    const char* message;  // the start of the message: the field and its problem
};

TEST(EncodeEpc, RefusesWhatDoesNotFitNamingTheField) {
    // Several rows sit one step past a limit: 274877906944 is 2^38, where the serial of sgtin-96
    // has 38 bits, and the GIAI of A to X has 24 characters where 23 fit. An element string needs
    // the prefix length from outside because its digits run together, whereas a URI ends the
    // prefix with a dot.
    const Refusal refusals[] = {
        {"urn:epc:id:sgtin:0614141.812345.274877906944", "", 0, 0,
         "serial: 274877906944 does not fit sgtin-96 (at most 274877906943)"},
        {"urn:epc:id:sgtin:0614141.812345.06789", "", 0, 0,
         "serial: sgtin-96 takes a number without leading zeros"},
        {"urn:epc:id:sgtin:0614141.812345.AB12", "", 0, 0, "serial: sgtin-96 takes digits only"},
        {"urn:epc:id:sgtin:0614141.812345.ABCDEFGHIJKLMNOPQRSTU", "sgtin-198", 0, 0,
         "serial: sgtin-198 takes at most 20 characters, not 21"},
        {"urn:epc:id:sgtin:0614141.812345.a~b", "sgtin-198", 0, 0,
         "serial: \"~\" is not a character of the GS1 set"},
        {"urn:epc:id:sgtin:0614141.812345.a/b", "sgtin-198", 0, 0,
         "serial: \"/\" must be written escaped in a URI"},
        {"urn:epc:id:sgtin:0614141.812345.a%2", "sgtin-198", 0, 0,
         "serial: \"%\" starts no escape"},
        {"urn:epc:id:sgtin:0614141.81234.6789", "", 0, 0,
         "item reference: needs 6 digits with a company prefix of 7"},
        {"urn:epc:id:sgtin:06141.8123456.6789", "", 0, 0, "company prefix: needs 6 to 12 digits"},
        {"urn:epc:id:sgtin:0614141.812345", "", 0, 0, "URI: a sgtin URI has 3 fields"},
        {"urn:epc:id:gid:95100000.12345.400", "", 0, 0, "scheme: unknown kind \"gid\""},
        {"urn:epc:id:sgtin:0614141.812345.6789", "sgtin-97", 0, 0,
         "scheme: unknown scheme \"sgtin-97\""},
        {"urn:epc:id:sgtin:0614141.812345.6789", "sscc-96", 0, 0,
         "scheme: sscc-96 does not carry a SGTIN"},
        {"urn:epc:tag:sgtin-96:3.0614141.812345.6789", "sgtin-198", -1, 0,
         "scheme: sgtin-198 differs from the tag URI's sgtin-96"},
        {"urn:epc:tag:sgtin-96:3.0614141.812345.6789", "", 1, 0,
         "filter: 1 differs from the tag URI's 3"},
        {"urn:epc:id:sgtin:0614141.812345.6789", "", 8, 0, "filter: 8 is not between 0 and 7"},
        {"urn:epc:id:sgtin:0614141.812345.6789", "", 0, 8,
         "company prefix length: 8 differs from the URI's company prefix of 7 digits"},
        {"(01)80614141123457(21)6789", "", 0, 7,
         "check digit: GTIN 80614141123457 ends in 7, its check digit is 8"},
        {"(01)8061414112345(21)6789", "", 0, 7, "GTIN: needs 14 digits"},
        {"(01)80614141123458(21)6789", "", 0, 0, "company prefix length: an element string"},
        {"(01)80614141123458(21)6789", "", 0, 13, "company prefix length: 13 is not between"},
        {"(01)80614141123458", "", 0, 7, "serial: the GTIN has no (21) serial"},
        {"(01)80614141123458(10)ABC", "", 0, 7, "element string: (10) is not part of a sgtin"},
        {"(00)106141412345678909", "", 0, 7, "check digit: SSCC"},
        {"(8003)0061414112345205678", "", 0, 7,
         "serial: grai-96 takes a number without leading zeros"},
        {"(8003)00614141123452", "", 0, 7, "serial: a GRAI without a serial number has no EPC"},
        {"(8003)10614141123452X", "grai-170", 0, 7, "(8003): a GRAI starts with the digit 0"},
        {"(8004)0614141012345", "", 0, 7,
         "asset reference: giai-96 takes a number without leading zeros"},
        {"(8004)0614141ABC", "", 0, 7, "asset reference: giai-96 takes digits only"},
        {"(8004)0614141ABCDEFGHIJKLMNOPQRSTUVWX", "giai-202", 0, 7,
         "asset reference: giai-202 takes at most 23 characters, not 24"},
        {"https://id.gs1.org/22/ABC", "", 0, 7, "Digital Link: expected /01/"},
        {"https://id.gs1.org", "", 0, 7, "Digital Link: the URI has no path"},
        {"0614141.812345.6789", "", 0, 0, "input: expected an EPC URI"},
        {"", "", 0, 0, "input: expected an EPC URI"},
    };
    for (const Refusal& refusal : refusals) {
        try {
            const rfid::EncodedEpc encoded =
                rfid::encodeEpcText(QString::fromLatin1(refusal.input),
                                    options(refusal.scheme, refusal.filter, refusal.prefixLength));
            ADD_FAILURE() << refusal.input << " gave " << encoded.hex.toStdString();
        } catch (const rfid::EpcError& error) {
            EXPECT_TRUE(error.message().startsWith(QString::fromLatin1(refusal.message)))
                << refusal.input << ": " << error.message().toStdString();
        }
    }
}

TEST(EncodeEpc, RefusesAnInputBeyondItsLimit) {
    // 32 characters of URI and 512 digits make 544. The serial would be too large for its 38 bits
    // as well, so the message checked below shows that the length is judged first.
    const QString longInput = QStringLiteral("urn:epc:id:sgtin:0614141.812345.") +
                              QString(rfid::kMaxEpcInputLength, u'1');
    EXPECT_THROW(
        {
            try {
                rfid::encodeEpcText(longInput, {});
            } catch (const rfid::EpcError& error) {
                EXPECT_EQ(error.message(), QStringLiteral("input: longer than 512 characters"));
                // Thrown on, since EXPECT_THROW has to see the exception leave the block; the
                // inner catch is there only to read the message.
                throw;
            }
        },
        rfid::EpcError);
}

TEST(EncodeEpc, FillsATemplatePerSerial) {
    // The last argument asks for a template: the serial must be *, and a URI with a serial already
    // filled in is refused, as the end of this test checks.
    const rfid::EpcIdentity sgtin =
        rfid::parseEpcIdentity(u"urn:epc:id:sgtin:0614141.812345.*", std::nullopt, true);
    EXPECT_TRUE(sgtin.serialPlaceholder);
    EXPECT_THROW(rfid::encodeEpc(sgtin, {}, 3), rfid::EpcError);
    EXPECT_EQ(rfid::encodeEpc(rfid::withSerial(sgtin, QStringLiteral("6789")), {}, 3).hex,
              QStringLiteral("3074257BF7194E4000001A85"));
    // A serial reference of digits is padded to its width.
    const rfid::EpcIdentity sscc =
        rfid::parseEpcIdentity(u"urn:epc:id:sscc:0614141.*", std::nullopt, true);
    // An SSCC has 17 digits before its check digit, so a prefix of 7 leaves 10 for the reference
    // and 42 becomes 0000000042.
    EXPECT_EQ(rfid::encodeEpc(rfid::withSerial(sscc, QStringLiteral("42")), {}, 0).uri,
              QStringLiteral("urn:epc:id:sscc:0614141.0000000042"));
    EXPECT_THROW(
        rfid::parseEpcIdentity(u"urn:epc:id:sgtin:0614141.812345.6789", std::nullopt, true),
        rfid::EpcError);
}

// A random text of the GS1 set of 1..most characters.
QString randomText(QRandomGenerator& random, int most) {
    // The 82 characters a text field may hold. Some of them, such as / and %, are escaped in a
    // URI, so random texts test the escaping on the way out and back.
    static const QString kSet = QStringLiteral(
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!\"%&'()*+,-./"
        ":;<=>?_");
    QString text;
    // The upper bound of bounded() is exclusive, hence most + 1; most itself must be 1 or more.
    const int length = static_cast<int>(random.bounded(1, most + 1));
    for (int i = 0; i < length; ++i) {
        text += kSet[static_cast<qsizetype>(random.bounded(static_cast<int>(kSet.size())))];
    }
    return text;
}

// Digits as text, so leading zeros survive; a count of 0 gives an empty string, which suits a
// reference field with no digits.
QString randomDigits(QRandomGenerator& random, int count) {
    QString digits;
    for (int i = 0; i < count; ++i) {
        digits += QChar(u'0' + static_cast<char16_t>(random.bounded(10)));
    }
    return digits;
}

// Below 2^bits and below 10^digits when digits is given.
QString randomNumber(QRandomGenerator& random, int bits, int digits = 0) {
    // Keeps the top bits of 64 random ones: for 38 the shift is 26 and the largest result
    // 274877906943. bits must be from 1 to 64, since a shift by 64 is undefined.
    std::uint64_t value = random.generate64() >> (64 - bits);
    // 10^19 still fits 64 bits and 10^20 does not. From 20 digits on no limit is needed, as a
    // 64-bit value has at most 20 digits.
    if (digits > 0 && digits < 20) {
        std::uint64_t limit = 1;
        for (int i = 0; i < digits; ++i) {
            limit *= 10;
        }
        // The remainder is never larger than the value, so the bound in bits still holds.
        value %= limit;
    }
    // Small values too, where leading-zero and width mistakes show.
    if (random.bounded(4) == 0) {
        value %= 100;
    }
    return QString::number(value);
}

// decode(encode(x)) = x for random fields of every scheme and partition, and the URI the encoder
// gives reads back to the same hex.
TEST(EncodeEpc, DecodesBackToTheSameIdentityForRandomFields) {
    // A fixed seed gives the same fields in each run, so a failure can be repeated.
    QRandomGenerator random(20240530);
    int cases = 0;
    for (const rfid::epc::Scheme& scheme : rfid::epc::schemes()) {
        for (int round = 0; round < 700; ++round) {
            // Partition values run from 0 to 6; the decoder refuses 7.
            const int partitionValue = static_cast<int>(random.bounded(7));
            const rfid::epc::Partition& partition = (*scheme.partitions)[partitionValue];
            rfid::EpcIdentity identity;
            identity.kind = scheme.kind;
            // A company prefix does not start with a zero only for want of a rule; both occur.
            identity.companyPrefix = randomDigits(random, partition.prefixDigits);
            // How the reference is drawn follows its layout: padded ones have the exact width,
            // numbers must stay within both the bits and the digits of the partition, and for
            // texts referenceDigits is the greatest number of characters.
            switch (scheme.reference) {
                case rfid::epc::Reference::padded:
                    identity.reference = randomDigits(random, partition.referenceDigits);
                    break;
                case rfid::epc::Reference::number:
                    identity.reference =
                        randomNumber(random, partition.referenceBits, partition.referenceDigits);
                    break;
                case rfid::epc::Reference::text:
                    identity.reference = randomText(random, partition.referenceDigits);
                    break;
            }
            if (scheme.tail == rfid::epc::Tail::number) {
                identity.serial = randomNumber(random, scheme.tailBits);
            } else if (scheme.tail == rfid::epc::Tail::text) {
                // Each character takes 7 bits, so a tail of 140 bits holds up to 20.
                identity.serial = randomText(random, scheme.tailBits / 7);
            }
            const int filter = static_cast<int>(random.bounded(8));
            const rfid::EncodedEpc encoded = rfid::encodeEpc(identity, scheme.name, filter);
            ASSERT_EQ(rfid::decodeEpcUri(encoded.hex), encoded.uri)
                << scheme.name.data() << " " << encoded.hex.toStdString();
            const rfid::EpcIdentity reread = rfid::parseEpcIdentity(encoded.uri, std::nullopt);
            ASSERT_EQ(reread.companyPrefix, identity.companyPrefix);
            ASSERT_EQ(reread.reference, identity.reference) << encoded.uri.toStdString();
            ASSERT_EQ(reread.serial, identity.serial) << encoded.uri.toStdString();
            // The tag URI carries scheme and filter itself, so no options are needed; the pure
            // identity in the next check has neither and gets both again.
            ASSERT_EQ(rfid::encodeEpcText(encoded.tagUri, {}).hex, encoded.hex);
            ASSERT_EQ(rfid::encodeEpc(reread, scheme.name, filter).hex, encoded.hex);
            ++cases;
        }
    }
    // Nine schemes are expected, so an empty or shortened table cannot pass unnoticed, and a
    // scheme added to it needs the 9 changed.
    EXPECT_EQ(cases, 9 * 700);
}

}  // namespace
