/*
 * Tests the typed layer above raw NDEF records: builders make URI, text, Wi-Fi, vCard, MIME,
 * external and Android app records, and describeNdefRecord turns a record into a kind with named
 * fields. Most tests build a record, describe it and compare the fields with the input. Builders
 * refuse bad arguments by throwing NdefError, while the describer reports a malformed URI or text
 * payload in an "error" field. The Wi-Fi tests also decode the credential directly, because its
 * description masks the key.
 */
#include <gtest/gtest.h>

#include "rfid/ndef/ndef_error.h"
#include "rfid/ndef/ndef_message.h"
#include "rfid/ndef/ndef_records.h"
#include "rfid/ndef/ndef_wifi.h"

using namespace tagbench;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Takes any callable, so builders and decoders share one check. It returns the text of the
// NdefError, or "no error" if the call finishes, which some cases expect as their result.
template <typename F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const rfid::NdefError& e) {
        return e.message().toStdString();
    }
    return "no error";
}

TEST(NdefUri, TakesTheLongestPrefixAndReadsBack) {
    const std::pair<const char*, int> cases[] = {
        {"http://www.nfc.com", 0x01},
        {"https://www.example.org/a", 0x02},
        {"http://example.org", 0x03},
        {"https://example.org", 0x04},
        {"tel:+4912345", 0x05},
        {"mailto:ops@example.org", 0x06},
        {"ftp://ftp.example.org", 0x08},
        {"urn:epc:id:sgtin:1.2.3", 0x1E},
        {"urn:epc:x", 0x22},
        {"urn:nfc:ext:x", 0x23},
        {"geo:52.5,13.4", 0x00},
        {"file:///tmp/x", 0x1D},
    };
    for (const auto& [uri, code] : cases) {
        const rfid::NdefRecord record = rfid::ndefUriRecord(QString::fromLatin1(uri));
        EXPECT_EQ(record.type, "U");
        EXPECT_EQ(quint8(record.payload[0]), code) << uri;
        EXPECT_EQ(rfid::describeNdefRecord(record).field(QStringLiteral("uri")),
                  QString::fromLatin1(uri));
    }
    // The forum's example bytes.
    EXPECT_EQ(rfid::ndefUriRecord(QStringLiteral("http://www.nfc.com")).payload,
              hex("01") + "nfc.com");
    // Every code reads as its prefix; the codes after the table are reserved.
    const QList<QString>& prefixes = rfid::ndefUriPrefixes();
    // 0x24 entries cover the codes 0x00 to 0x23, which makes 0x24 the first reserved code, used
    // further down. A table of another length would shift that border.
    ASSERT_EQ(prefixes.size(), 0x24);
    for (int code = 0; code < prefixes.size(); ++code) {
        const rfid::NdefRecord record{
            rfid::NdefTnf::wellKnown, "U", {}, char(code) + QByteArray("x")};
        EXPECT_EQ(rfid::describeNdefRecord(record).field(QStringLiteral("uri")),
                  prefixes[code] + QLatin1Char('x'));
    }
    // An unknown code makes the describer fill the error field; it does not throw.
    const rfid::NdefRecord reserved{rfid::NdefTnf::wellKnown, "U", {}, hex("24") + "x"};
    EXPECT_EQ(rfid::describeNdefRecord(reserved).field(QStringLiteral("error")),
              QStringLiteral("URI prefix code 0x24 is reserved"));
    EXPECT_THROW(rfid::ndefUriRecord(QString()), rfid::NdefError);
}

TEST(NdefText, LanguageAndEncoding) {
    // The forum's example: "Hello, world!" in English.
    EXPECT_EQ(rfid::ndefTextRecord(QStringLiteral("Hello, world!"), QStringLiteral("en")).payload,
              hex("02656E") + "Hello, world!");
    struct Case {
        QString text;
        QString language;
        bool utf16;
    };
    // The emoji lies outside the basic plane and takes two UTF-16 units, so it catches a
    // conversion that handles single units. Empty text is valid, unlike an empty language code.
    const Case cases[] = {
        {QStringLiteral("Grüße"), QStringLiteral("de-CH"), false},
        {QStringLiteral("Grüße 😀"), QStringLiteral("de"), true},
        {QString(), QStringLiteral("en"), false},
    };
    for (const Case& c : cases) {
        const rfid::NdefRecordView view =
            rfid::describeNdefRecord(rfid::ndefTextRecord(c.text, c.language, c.utf16));
        EXPECT_EQ(view.kind, QStringLiteral("text"));
        EXPECT_EQ(view.field(QStringLiteral("text")), c.text);
        EXPECT_EQ(view.field(QStringLiteral("language")), c.language);
        EXPECT_EQ(view.field(QStringLiteral("encoding")),
                  c.utf16 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8"));
    }
    // UTF-16 with a little-endian byte order mark, as some phones write it.
    const rfid::NdefRecord little{rfid::NdefTnf::wellKnown, "T", {}, hex("8265 6EFFFE4100")};
    // Status byte 0x82 means UTF-16 (bit 7) with a two-byte language code, here "en". After the
    // mark FF FE the bytes 41 00 are read low byte first, giving U+0041; in the other order they
    // would give U+4100.
    EXPECT_EQ(rfid::describeNdefRecord(little).field(QStringLiteral("text")), QStringLiteral("A"));
    // One case for each step of reading: the status byte is absent, then it announces five
    // language bytes where two follow, then the text byte FF cannot occur in UTF-8.
    const std::pair<QByteArray, QString> broken[] = {
        {QByteArray(), QStringLiteral("no status byte")},
        {hex("05656E"), QStringLiteral("language code beyond payload")},
        {hex("02656EFF"), QStringLiteral("text is not valid Unicode")},
    };
    for (const auto& [payload, reason] : broken) {
        const rfid::NdefRecord record{rfid::NdefTnf::wellKnown, "T", {}, payload};
        EXPECT_EQ(rfid::describeNdefRecord(record).field(QStringLiteral("error")), reason);
    }
    // The language code must not be empty or contain a space, and its length has six bits in the
    // status byte, so it cannot exceed 63 bytes.
    for (const char* language :
         {"", "e n", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}) {
        EXPECT_THROW(rfid::ndefTextRecord(QStringLiteral("x"), QString::fromLatin1(language)),
                     rfid::NdefError)
            << language;
    }
}

TEST(NdefWifi, CredentialRoundTripWithTheKeyMasked) {
    rfid::WifiCredential credential;
    credential.ssid = QStringLiteral("Shop floor");
    credential.authentication = QStringLiteral("WPA2");
    credential.key = "correct horse";
    const rfid::NdefRecord record = rfid::ndefWifiRecord(credential);
    EXPECT_EQ(record.tnf, rfid::NdefTnf::mime);
    EXPECT_EQ(record.type, "application/vnd.wfa.wsc");
    // Version 1.0, then the credential, network index 1 first.
    EXPECT_TRUE(record.payload.startsWith(hex("104A000110100E"))) << record.payload.toHex().data();
    // Each attribute is a two-byte type, a two-byte length and the value, high byte first: type
    // 1003, length 2, value 0020. The search ignores the position, so the order inside the
    // credential stays open.
    EXPECT_TRUE(
        record.payload.contains(hex("10030002"
                                    "0020")));  // WPA2-Personal
    EXPECT_TRUE(
        record.payload.contains(hex("100F0002"
                                    "0008")));  // AES
    // Being at the end of the payload, this attribute lies after the credential: type 1049, length
    // 6, then six bytes of value.
    EXPECT_TRUE(record.payload.endsWith(hex("1049000600372A000120")));
    // Decoding gives the key in plain form, unlike the description checked below.
    const rfid::WifiCredential back = rfid::decodeWifiCredential(record.payload);
    EXPECT_EQ(back.ssid, credential.ssid);
    EXPECT_EQ(back.key, credential.key);
    EXPECT_EQ(back.authentication, QStringLiteral("WPA2"));
    // The test sets no encryption, yet a WPA2 credential reads back with AES.
    EXPECT_EQ(back.encryption, QStringLiteral("AES"));
    const rfid::NdefRecordView view = rfid::describeNdefRecord(record);
    EXPECT_EQ(view.kind, QStringLiteral("wifi"));
    // The mask keeps the length: "correct horse" has 13 characters, hence 13 asterisks.
    EXPECT_EQ(view.field(QStringLiteral("key")), QStringLiteral("*************"));
    // Looks through all fields of the view, so the key cannot reappear in plain text under another
    // name.
    for (const auto& [name, value] : view.fields) {
        EXPECT_FALSE(value.contains(QStringLiteral("horse"))) << name.toStdString();
    }
}

TEST(NdefWifi, RefusesWhatTheTokenCannotCarry) {
    // Builds a record from the three values and returns the error text. The last member of the
    // credential is left at its default.
    const auto build = [](const char* ssid, const char* auth, QByteArray key) {
        return errorOf([&] {
            rfid::ndefWifiRecord({QString::fromUtf8(ssid), QString::fromLatin1(auth), key, {}});
        });
    };
    EXPECT_EQ(build("", "WPA2", "12345678"), "The SSID must be 1 to 32 bytes long, not 0");
    // 33 bytes, one more than the longest SSID.
    EXPECT_EQ(build("123456789012345678901234567890123", "WPA2", "12345678"),
              "The SSID must be 1 to 32 bytes long, not 33");
    EXPECT_EQ(build("a", "WEP", "12345678"),
              "Unknown Wi-Fi authentication \"WEP\" (use OPEN, WPA, WPA2)");
    // Seven characters, one below the shortest passphrase.
    EXPECT_EQ(build("a", "WPA2", "1234567"),
              "The Wi-Fi key must be 8 to 63 printable ASCII characters or 64 hex digits");
    // A key of 64 characters is accepted as hex digits alone, and z is none. The same length made
    // of the digit a passes below, where the lower-case "wpa2" is accepted too.
    EXPECT_EQ(build("a", "WPA2", QByteArray(64, 'z')),
              "The Wi-Fi key must be 8 to 63 printable ASCII characters or 64 hex digits");
    EXPECT_EQ(build("a", "OPEN", "x"), "An OPEN Wi-Fi network takes no key");
    EXPECT_EQ(build("a", "wpa2", QByteArray(64, 'a')), "no error");
    EXPECT_EQ(build("a", "OPEN", {}), "no error");
    // Attribute lengths that run past the payload.
    EXPECT_EQ(errorOf([] {
                  // Length 0x0010 asks for 16 bytes and two follow. The position in the message is
                  // that of the attribute's start, not of its value.
                  rfid::decodeWifiCredential(
                      hex("100E0010"
                          "1045"));
              }),
              "Wi-Fi attribute at byte 0 needs 16 bytes, 2 left");
    EXPECT_EQ(errorOf([] {
                  // The tightest overrun: four bytes announced, three present.
                  rfid::decodeWifiCredential(
                      hex("100E0004"
                          "104500"));
              }),
              "Wi-Fi attribute at byte 0 needs 4 bytes, 3 left");
    // The version attribute is well formed here, so the refusal is about the absent credential and
    // not about a length.
    EXPECT_EQ(errorOf([] { rfid::decodeWifiCredential(hex("104A000110")); }),
              "The Wi-Fi record holds no credential");
}

TEST(NdefRecords, EveryKindIsDescribed) {
    struct Case {
        rfid::NdefRecord record;
        const char* kind;
        const char* field;
        QString value;
    };
    const QByteArray vcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nEND:VCARD\r\n";
    // Records written out as braces bypass the builders, to describe forms a tag may hold though
    // no builder is used for them. "text/x-vCard" counts as a vCard despite its capital letter,
    // and the external builder puts its type into lower case. The 300-byte payload would be 600
    // hex digits; the view keeps 512, which is 256 bytes, and adds dots.
    const Case cases[] = {
        {rfid::ndefVcardRecord(vcard), "vcard", "name", QStringLiteral("Ada Lovelace")},
        {{rfid::NdefTnf::mime, "text/x-vCard", {}, vcard},
         "vcard",
         "name",
         QStringLiteral("Ada Lovelace")},
        {rfid::ndefMimeRecord("image/png", hex("89504E47")), "mime", "payload",
         QStringLiteral("89504E47")},
        {rfid::ndefExternalRecord("Example.com:Thing", "ab"), "external", "type",
         QStringLiteral("example.com:thing")},
        {rfid::ndefAndroidAppRecord(QStringLiteral("com.example.app")), "android-app", "package",
         QStringLiteral("com.example.app")},
        {{rfid::NdefTnf::absoluteUri, "http://example.org/schema", {}, {}},
         "absolute-uri",
         "uri",
         QStringLiteral("http://example.org/schema")},
        {{rfid::NdefTnf::wellKnown, "Sp", {}, hex("00")},
         "well-known",
         "type",
         QStringLiteral("Sp")},
        {{rfid::NdefTnf::unknown, {}, {}, hex("0102")},
         "unknown",
         "payload",
         QStringLiteral("0102")},
        {{rfid::NdefTnf::mime, "a/b", {}, QByteArray(300, '\x11')},
         "mime",
         "payload",
         QString(512, QLatin1Char('1')) + QStringLiteral("...")},
    };
    for (const Case& c : cases) {
        const rfid::NdefRecordView view = rfid::describeNdefRecord(c.record);
        EXPECT_EQ(view.kind, QLatin1String(c.kind));
        EXPECT_EQ(view.field(QLatin1String(c.field)), c.value) << c.kind;
        // Each builds a message that reads back unchanged.
        EXPECT_EQ(rfid::decodeNdefMessage(rfid::encodeNdefMessage({c.record})),
                  QList<rfid::NdefRecord>{c.record});
    }
    // The app record has a type of its own, by which a reader of the tag can tell it from other
    // records.
    EXPECT_EQ(rfid::ndefAndroidAppRecord(QStringLiteral("a.b")).type, "android.com:pkg");
    // Each argument lacks the mark of its format: the BEGIN:VCARD line, the slash of a MIME type,
    // the colon between domain and name.
    EXPECT_THROW(rfid::ndefVcardRecord("FN:x"), rfid::NdefError);
    EXPECT_THROW(rfid::ndefMimeRecord("plain", "x"), rfid::NdefError);
    EXPECT_THROW(rfid::ndefExternalRecord("nocolon", "x"), rfid::NdefError);
}

}  // namespace
