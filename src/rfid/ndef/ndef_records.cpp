/*
 * Builds NDEF records from user-level values and turns records back into named fields for display.
 * The builders validate their input and throw NdefError; the describing side reports a malformed
 * URI, text or Wi-Fi payload as an "error" field, so one bad record does not hide the others.
 * describeNdefRecord picks a view by type name format and then by type. The URI prefix table is
 * shared by both directions, so what ndefUriRecord shortens, uriView expands again.
 */
#include "rfid/ndef/ndef_records.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "rfid/ndef/ndef_error.h"
#include "rfid/ndef/ndef_wifi.h"

namespace tagbench::rfid {

namespace {

const QByteArray kUriType = QByteArrayLiteral("U");
const QByteArray kTextType = QByteArrayLiteral("T");
const QByteArray kAndroidAppType = QByteArrayLiteral("android.com:pkg");
const QByteArray kVcardType = QByteArrayLiteral("text/vcard");
const QByteArray kOldVcardType = QByteArrayLiteral("text/x-vcard");
constexpr quint8 kUtf16Flag = 0x80;
constexpr quint8 kLanguageMask = 0x3F;
constexpr int kMaxLanguage = 63;
// Payloads shown as hex are cut here, so that one record cannot flood a line.
constexpr qsizetype kShownPayloadBytes = 256;

// The cut applies to bytes before conversion: 300 bytes give 512 digits followed by "...".
QString hexOf(const QByteArray& bytes) {
    QString text = QString::fromLatin1(bytes.left(kShownPayloadBytes).toHex().toUpper());
    if (bytes.size() > kShownPayloadBytes) {
        text += QStringLiteral("...");
    }
    return text;
}

// Reports invalid input as nothing, where QString::fromUtf8 would quietly put replacement
// characters into the text.
std::optional<QString> decode(QStringConverter::Encoding encoding, const QByteArray& bytes) {
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

NdefRecordView uriView(const QByteArray& payload) {
    if (payload.isEmpty()) {
        return {QStringLiteral("uri"), {{QStringLiteral("error"), QStringLiteral("empty URI")}}};
    }
    const int code = quint8(payload[0]);
    if (code >= ndefUriPrefixes().size()) {
        return {QStringLiteral("uri"),
                {{QStringLiteral("error"), QStringLiteral("URI prefix code 0x%1 is reserved")
                                               .arg(code, 2, 16, QLatin1Char('0'))}}};
    }
    const auto rest = decode(QStringConverter::Utf8, payload.mid(1));
    if (!rest) {
        return {QStringLiteral("uri"), {{QStringLiteral("error"), QStringLiteral("not UTF-8")}}};
    }
    return {QStringLiteral("uri"), {{QStringLiteral("uri"), ndefUriPrefixes()[code] + *rest}}};
}

NdefRecordView textView(const QByteArray& payload) {
    const QString kind = QStringLiteral("text");
    if (payload.isEmpty()) {
        return {kind, {{QStringLiteral("error"), QStringLiteral("no status byte")}}};
    }
    const quint8 status = quint8(payload[0]);
    // The status byte holds the length of the language code in its low six bits: 0x02 means two
    // letters, so the text starts at payload byte 3.
    const int languageLength = status & kLanguageMask;
    // The 1 is the status byte. A payload that ends right after the language code passes and
    // yields an empty text.
    if (languageLength + 1 > payload.size()) {
        return {kind, {{QStringLiteral("error"), QStringLiteral("language code beyond payload")}}};
    }
    const bool utf16 = (status & kUtf16Flag) != 0;
    QByteArray body = payload.mid(1 + languageLength);
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (utf16) {
        // UTF-16 counts as big-endian unless a byte order mark says otherwise. The mark is removed
        // so that it does not become part of the text.
        encoding = QStringConverter::Utf16BE;
        if (body.startsWith("\xFF\xFE")) {
            encoding = QStringConverter::Utf16LE;
            body.remove(0, 2);
        } else if (body.startsWith("\xFE\xFF")) {
            body.remove(0, 2);
        }
    }
    const auto text = decode(encoding, body);
    if (!text) {
        return {kind, {{QStringLiteral("error"), QStringLiteral("text is not valid Unicode")}}};
    }
    return {
        kind,
        {{QStringLiteral("text"), *text},
         {QStringLiteral("language"), QString::fromLatin1(payload.mid(1, languageLength))},
         {QStringLiteral("encoding"), utf16 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8")}}};
}

NdefRecordView wifiView(const QByteArray& payload) {
    const QString kind = QStringLiteral("wifi");
    try {
        const WifiCredential credential = decodeWifiCredential(payload);
        return {kind,
                {{QStringLiteral("ssid"), credential.ssid},
                 {QStringLiteral("authentication"), credential.authentication},
                 {QStringLiteral("encryption"), credential.encryption},
                 {QStringLiteral("key"), QString(credential.key.size(), QLatin1Char('*'))}}};
    } catch (const NdefError& e) {
        return {kind, {{QStringLiteral("error"), e.message()}}};
    }
}

NdefRecordView vcardView(const QByteArray& payload) {
    const QString text = QString::fromUtf8(payload);
    // Takes the first line starting with FN and allows parameters before the colon:
    // "FN;LANGUAGE=en:Front Desk" yields "Front Desk". Without such a line the name stays empty
    // and the full text is still shown.
    static const QRegularExpression fn(QStringLiteral("^FN[^:\\r\\n]*:([^\\r\\n]*)"),
                                       QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = fn.match(text);
    return {QStringLiteral("vcard"),
            {{QStringLiteral("name"), match.hasMatch() ? match.captured(1) : QString()},
             {QStringLiteral("vcard"), text}}};
}

NdefRecordView mimeView(const NdefRecord& record) {
    // Lower case serves the comparison only; the generic view below shows the type as spelled on
    // the tag.
    const QString type = QString::fromLatin1(record.type).toLower();
    if (type == QLatin1String(kWifiMimeType)) {
        return wifiView(record.payload);
    }
    if (type == QLatin1String(kVcardType) || type == QLatin1String(kOldVcardType)) {
        return vcardView(record.payload);
    }
    return {QStringLiteral("mime"),
            {{QStringLiteral("type"), QString::fromLatin1(record.type)},
             {QStringLiteral("payload"), hexOf(record.payload)}}};
}

void checkLength(qsizetype length, qsizetype limit, const QString& what) {
    if (length > limit) {
        throw NdefError(QStringLiteral("%1 of %2 bytes exceeds the limit of %3 bytes")
                            .arg(what)
                            .arg(length)
                            .arg(limit));
    }
}

}  // namespace

// The position in the list is the code stored on the tag, so entries must not be reordered,
// removed or inserted in between.
const QList<QString>& ndefUriPrefixes() {
    static const QList<QString> prefixes{
        QString(),
        QStringLiteral("http://www."),
        QStringLiteral("https://www."),
        QStringLiteral("http://"),
        QStringLiteral("https://"),
        QStringLiteral("tel:"),
        QStringLiteral("mailto:"),
        QStringLiteral("ftp://anonymous:anonymous@"),
        QStringLiteral("ftp://ftp."),
        QStringLiteral("ftps://"),
        QStringLiteral("sftp://"),
        QStringLiteral("smb://"),
        QStringLiteral("nfs://"),
        QStringLiteral("ftp://"),
        QStringLiteral("dav://"),
        QStringLiteral("news:"),
        QStringLiteral("telnet://"),
        QStringLiteral("imap:"),
        QStringLiteral("rtsp://"),
        QStringLiteral("urn:"),
        QStringLiteral("pop:"),
        QStringLiteral("sip:"),
        QStringLiteral("sips:"),
        QStringLiteral("tftp:"),
        QStringLiteral("btspp://"),
        QStringLiteral("btl2cap://"),
        QStringLiteral("btgoep://"),
        QStringLiteral("tcpobex://"),
        QStringLiteral("irdaobex://"),
        QStringLiteral("file://"),
        QStringLiteral("urn:epc:id:"),
        QStringLiteral("urn:epc:tag:"),
        QStringLiteral("urn:epc:pat:"),
        QStringLiteral("urn:epc:raw:"),
        QStringLiteral("urn:epc:"),
        QStringLiteral("urn:nfc:"),
    };
    return prefixes;
}

NdefRecord ndefUriRecord(const QString& uri) {
    if (uri.isEmpty()) {
        throw NdefError(QStringLiteral("The URI must not be empty"));
    }
    int best = 0;
    const QList<QString>& prefixes = ndefUriPrefixes();
    for (int code = 1; code < prefixes.size(); ++code) {
        if (uri.startsWith(prefixes[code]) && prefixes[code].size() > prefixes[best].size()) {
            best = code;
        }
    }
    const QByteArray rest = uri.mid(prefixes[best].size()).toUtf8();
    // The 8 bytes are what a long record adds around the text: header, type length, four bytes of
    // payload length, the type "U" and the prefix code.
    checkLength(rest.size(), kMaxNdefMessageBytes - 8, QStringLiteral("The URI"));
    return NdefRecord{NdefTnf::wellKnown, kUriType, {}, char(best) + rest};
}

NdefRecord ndefTextRecord(const QString& text, const QString& language, bool utf16) {
    // The limit of 63 is the largest length the six bits in the status byte can hold.
    static const QRegularExpression languageCode(QStringLiteral("^[A-Za-z0-9-]{1,63}$"));
    if (!languageCode.match(language).hasMatch()) {
        throw NdefError(
            QStringLiteral(
                "The language code must be 1 to %1 letters, digits or dashes, not \"%2\"")
                .arg(kMaxLanguage)
                .arg(language));
    }
    QByteArray body;
    if (utf16) {
        // Writes each UTF-16 code unit high byte first and without a byte order mark, which
        // textView reads as big-endian. "A" becomes 00 41; a surrogate pair is written as its two
        // units.
        for (const QChar c : text) {
            body.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
    } else {
        body = text.toUtf8();
    }
    // Leaves room for up to 71 bytes around the text: 6 of header and lengths, 1 of type, 1 of
    // status and 63 of language code.
    checkLength(body.size(), kMaxNdefMessageBytes - 72, QStringLiteral("The text"));
    // The length goes in the low bits and the encoding in the top bit: "en" with UTF-16 gives
    // 0x82.
    const quint8 status = quint8(language.size()) | (utf16 ? kUtf16Flag : 0);
    return NdefRecord{NdefTnf::wellKnown, kTextType, {}, char(status) + language.toLatin1() + body};
}

NdefRecord ndefVcardRecord(const QByteArray& vcard) {
    // Blanks before BEGIN:VCARD are tolerated by the check only; the payload keeps the bytes as
    // given.
    if (!vcard.trimmed().startsWith("BEGIN:VCARD")) {
        throw NdefError(QStringLiteral("The vCard must start with BEGIN:VCARD"));
    }
    checkLength(vcard.size(), kMaxNdefMessageBytes - 32, QStringLiteral("The vCard"));
    return NdefRecord{NdefTnf::mime, kVcardType, {}, vcard};
}

NdefRecord ndefMimeRecord(const QByteArray& mimeType, const QByteArray& payload) {
    // Only the slash is required. The sizes of type and payload are left to encodeNdefMessage,
    // which enforces both limits.
    if (mimeType.isEmpty() || !mimeType.contains('/')) {
        throw NdefError(QStringLiteral("A MIME type has the form type/subtype"));
    }
    return NdefRecord{NdefTnf::mime, mimeType, {}, payload};
}

NdefRecord ndefExternalRecord(const QByteArray& type, const QByteArray& payload) {
    if (!type.contains(':')) {
        throw NdefError(QStringLiteral("An external type has the form domain:type"));
    }
    // The type is stored in lower case, in line with describeNdefRecord, which ignores case when
    // it looks for the Android type.
    return NdefRecord{NdefTnf::external, type.toLower(), {}, payload};
}

NdefRecord ndefAndroidAppRecord(const QString& package) {
    if (package.isEmpty()) {
        throw NdefError(QStringLiteral("The Android package name must not be empty"));
    }
    return NdefRecord{NdefTnf::external, kAndroidAppType, {}, package.toUtf8()};
}

// Returns the first field of that name. A missing field and an empty one both give an empty
// string, so callers cannot tell them apart by isEmpty().
QString NdefRecordView::field(const QString& name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

NdefRecordView describeNdefRecord(const NdefRecord& record) {
    switch (record.tnf) {
        case NdefTnf::wellKnown:
            // Well-known types are compared with exact case, so a type "u" is not taken for a URI
            // and goes to the generic view.
            if (record.type == kUriType) {
                return uriView(record.payload);
            }
            if (record.type == kTextType) {
                return textView(record.payload);
            }
            return {QStringLiteral("well-known"),
                    {{QStringLiteral("type"), QString::fromLatin1(record.type)},
                     {QStringLiteral("payload"), hexOf(record.payload)}}};
        case NdefTnf::mime:
            return mimeView(record);
        case NdefTnf::absoluteUri:
            // This format carries the URI in the type field, and the payload is not shown.
            return {QStringLiteral("absolute-uri"),
                    {{QStringLiteral("uri"), QString::fromUtf8(record.type)}}};
        case NdefTnf::external:
            if (record.type.toLower() == kAndroidAppType) {
                return {QStringLiteral("android-app"),
                        {{QStringLiteral("package"), QString::fromUtf8(record.payload)}}};
            }
            return {QStringLiteral("external"),
                    {{QStringLiteral("type"), QString::fromLatin1(record.type)},
                     {QStringLiteral("payload"), hexOf(record.payload)}}};
        case NdefTnf::empty:
            return {QStringLiteral("empty"), {}};
        // Covers the unknown, unchanged and reserved formats. The decoder rejects the last two, so
        // they arrive here only in records built elsewhere.
        default:
            return {QStringLiteral("unknown"),
                    {{QStringLiteral("payload"), hexOf(record.payload)}}};
    }
}

}  // namespace tagbench::rfid
