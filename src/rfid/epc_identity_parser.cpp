/*
 * Reads an identity from a pure-identity URI, a tag URI, a GS1 element string or a Digital Link
 * URI. parseEpcIdentity picks the form by how the text starts. The two URN forms meet in
 * readUriFields, which splits at the dots; the other two are first split into pairs of application
 * identifier and value and meet in fromElements, which cuts the value by the given prefix length.
 * Check digits are verified here, while whether the fields fit a scheme is left to encodeEpc. Bad
 * input throws an EpcError.
 */
#include "rfid/epc_identity_parser.h"

#include <QList>
#include <utility>

namespace tagbench::rfid {

namespace {

using epc::Kind;

const QString kPlaceholder = QStringLiteral("*");

[[noreturn]] void refuse(const QString& field, const QString& problem) {
    throw EpcError(field + QStringLiteral(": ") + problem);
}

// True for an empty text, so the length has to be checked separately where it matters.
bool allDigits(QStringView text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

int hexDigit(QChar c) {
    const char16_t u = c.toUpper().unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// %XX escapes into their characters. In an EPC URI only the characters of the set that have a
// meaning in URIs may be escaped, and those must be; a Digital Link URI may escape any.
QString unescape(QStringView text, const QString& field, bool anyEscape) {
    QString raw;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'%') {
            if (!anyEscape &&
                (c == u'"' || c == u'&' || c == u'/' || c == u'<' || c == u'>' || c == u'?')) {
                refuse(field, QStringLiteral("\"%1\" must be written escaped in a URI").arg(c));
            }
            raw += c;
            continue;
        }
        // Both digits must lie inside the text, so a "%" among the last two characters is refused.
        // "%2F" gives 2 * 16 + 15 = 47, the slash.
        const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            refuse(field, QStringLiteral("\"%\" starts no escape of two hex digits"));
        }
        raw += QChar(static_cast<char16_t>(high * 16 + low));
        // Together with the loop's own step this passes all three characters of the escape.
        i += 2;
    }
    return raw;
}

// SSCC and GIAI have their serial inside the reference, so their URIs stop after two fields; the
// other kinds have a third for serial or extension.
int fieldCount(Kind kind) {
    return kind == Kind::sscc || kind == Kind::giai ? 2 : 3;
}

// In a URI the first dot already ends the prefix. A length given as well is not needed, but must
// not contradict it.
void checkPrefixLength(const EpcIdentity& identity, std::optional<int> prefixLength) {
    if (prefixLength && *prefixLength != identity.companyPrefix.size()) {
        refuse(QStringLiteral("company prefix length"),
               QStringLiteral("%1 differs from the URI's company prefix of %2 digits")
                   .arg(*prefixLength)
                   .arg(identity.companyPrefix.size()));
    }
}

// The fields after "kind:" of a pure-identity or tag URI.
void readUriFields(EpcIdentity& identity, QStringView body, bool placeholder) {
    // The last field may hold dots of its own.
    const int expected = fieldCount(identity.kind);
    QList<QStringView> fields;
    QStringView rest = body;
    // Stops one field short and leaves the remainder whole: "0614141.812345.A.1" becomes
    // "0614141", "812345" and "A.1". The count can therefore come out too small but never too
    // large, and empty fields are counted like others.
    while (fields.size() < expected - 1 && rest.contains(u'.')) {
        const qsizetype dot = rest.indexOf(u'.');
        fields.append(rest.first(dot));
        rest = rest.sliced(dot + 1);
    }
    fields.append(rest);
    if (fields.size() != expected) {
        refuse(QStringLiteral("URI"),
               QStringLiteral("a %1 URI has %2 fields separated by \".\", not %3")
                   .arg(epc::kindName(identity.kind))
                   .arg(expected)
                   .arg(fields.size()));
    }
    // Taken as it stands; encodeEpc checks that it consists of digits and has a valid length.
    identity.companyPrefix = fields[0].toString();
    const QString last = serialFieldName(identity.kind);
    // Compared before unescaping, so "%2A" remains a literal asterisk. Without `placeholder` a
    // bare "*" is an ordinary character as well.
    if (placeholder && fields.last() == kPlaceholder) {
        identity.serialPlaceholder = true;
    }
    identity.reference = unescape(fields[1], QStringLiteral("reference"), false);
    if (expected == 3) {
        identity.serial = unescape(fields[2], last, false);
    }
    // The asterisk must not stay behind as if it were a serial; withSerial fills the emptied field
    // later.
    if (identity.serialPlaceholder) {
        (expected == 3 ? identity.serial : identity.reference).clear();
    }
}

// The caller has already matched the "urn:epc:id:" start, which the slice relies on.
EpcIdentity parsePureUri(QStringView text, bool placeholder) {
    const QStringView rest = text.sliced(QLatin1String("urn:epc:id:").size());
    const qsizetype colon = rest.indexOf(u':');
    EpcIdentity identity;
    // kindNamed also stores the kind it finds in the identity. The test for a missing colon comes
    // first, as first() must not get a negative length.
    if (colon < 0 || !epc::kindNamed(rest.first(colon), identity.kind)) {
        refuse(QStringLiteral("scheme"),
               QStringLiteral("unknown kind \"%1\" (sgtin, sscc, sgln, grai, giai)")
                   .arg(rest.first(colon < 0 ? rest.size() : colon)));
    }
    readUriFields(identity, rest.sliced(colon + 1), placeholder);
    return identity;
}

// The scheme name settles the kind, and one filter digit precedes the usual fields:
// "sgtin-96:3.0614141.812345.6789" gives that scheme, filter 3 and the same three fields a
// pure-identity URI has.
EpcIdentity parseTagUri(QStringView text, bool placeholder) {
    const QStringView rest = text.sliced(QLatin1String("urn:epc:tag:").size());
    const qsizetype colon = rest.indexOf(u':');
    const epc::Scheme* scheme = colon < 0 ? nullptr : epc::schemeNamed(rest.first(colon));
    if (!scheme) {
        refuse(QStringLiteral("scheme"),
               QStringLiteral("unknown scheme \"%1\"").arg(rest.first(colon < 0 ? 0 : colon)));
    }
    const QStringView body = rest.sliced(colon + 1);
    // Exactly one digit and a dot are accepted, so "10." fails at its second character. The size
    // test has to come first because the others index into the body.
    if (body.size() < 2 || body[0] < u'0' || body[0] > u'7' || body[1] != u'.') {
        refuse(QStringLiteral("filter"),
               QStringLiteral("a tag URI starts with a filter 0..7 and \".\""));
    }
    EpcIdentity identity;
    identity.kind = scheme->kind;
    identity.scheme = scheme;
    identity.filter = body[0].unicode() - u'0';
    readUriFields(identity, body.sliced(2), placeholder);
    return identity;
}

using Elements = QList<std::pair<QString, QString>>;

// "(AI)value..." pairs. A value runs to the next "(" that opens two to four digits and ")".
Elements splitElementString(QStringView text) {
    Elements elements;
    qsizetype i = 0;
    auto opensAi = [&text](qsizetype at) {
        const qsizetype close = text.indexOf(u')', at);
        // "(01)" closes 3 places after its start and "(8003)" 5, which are the bounds here. A
        // missing ")" gives -1 and fails the first test before anything is sliced. A serial may
        // thus contain "(1)", but a "(12)" in it starts a new pair.
        return close > at + 2 && close <= at + 5 && allDigits(text.sliced(at + 1, close - at - 1));
    };
    while (i < text.size()) {
        // Can fail only at the start of the text, since the inner loop below stops either at the
        // end or where another identifier opens.
        if (text[i] != u'(' || !opensAi(i)) {
            refuse(QStringLiteral("element string"),
                   QStringLiteral("expected \"(\" and an application identifier at position %1")
                       .arg(i + 1));
        }
        const qsizetype close = text.indexOf(u')', i);
        const QString ai = text.sliced(i + 1, close - i - 1).toString();
        qsizetype end = close + 1;
        while (end < text.size() && !(text[end] == u'(' && opensAi(end))) {
            ++end;
        }
        elements.append({ai, text.sliced(close + 1, end - close - 1).toString()});
        i = end;
    }
    return elements;
}

// "https://host/.../01/GTIN/21/SERIAL?..." pairs, from the first primary key on.
Elements splitDigitalLink(QStringView text) {
    QStringView rest = text.sliced(text.indexOf(u"//") + 2);
    const qsizetype end = rest.indexOf(u'?') >= 0 ? rest.indexOf(u'?') : rest.indexOf(u'#');
    if (end >= 0) {
        rest = rest.first(end);
    }
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) {
        refuse(QStringLiteral("Digital Link"), QStringLiteral("the URI has no path"));
    }
    const QList<QStringView> segments = rest.sliced(slash + 1).split(u'/');
    static const QStringList kPrimary{QStringLiteral("01"), QStringLiteral("00"),
                                      QStringLiteral("414"), QStringLiteral("8003"),
                                      QStringLiteral("8004")};
    // Path segments ahead of the key are skipped: with shop, 01, GTIN, 21 and serial, first
    // becomes 1 and the four left form two pairs. A trailing slash adds an empty segment, which
    // makes the count odd, and the link is refused.
    qsizetype first = 0;
    while (first < segments.size() && !kPrimary.contains(segments[first].toString())) {
        ++first;
    }
    if (first == segments.size() || (segments.size() - first) % 2 != 0) {
        refuse(QStringLiteral("Digital Link"),
               QStringLiteral("expected /01/, /00/, /414/, /8003/ or /8004/ and its value"));
    }
    Elements elements;
    for (qsizetype i = first; i < segments.size(); i += 2) {
        const QString ai = segments[i].toString();
        // Unescaped only after the split at "/", so that a serial with an escaped slash stays in
        // one segment.
        elements.append({ai, unescape(segments[i + 1], QStringLiteral("(") + ai + u')', true)});
    }
    // A Digital Link may shorten a GTIN-8, -12 or -13; the element string has 14 digits.
    if (elements[0].first == u"01" && elements[0].second.size() < 14 &&
        allDigits(elements[0].second)) {
        // Zeros on the left do not disturb the check digit, because its weights are counted from
        // the right: "614141123452" becomes "00614141123452".
        elements[0].second = elements[0].second.rightJustified(14, u'0');
    }
    return elements;
}

// Weights 3 and 1 alternate from the right, starting with 3; the text must hold digits only. For
// 8061414112345 the sum is 102, so the check digit is 10 - 2 = 8. The outer remainder turns a 10
// into 0.
int checkDigit(QStringView digits) {
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int weight = (digits.size() - i) % 2 == 1 ? 3 : 1;
        sum += (digits[i].unicode() - u'0') * weight;
    }
    return (10 - sum % 10) % 10;
}

// A fixed-length number with a check digit at its end.
void checkKey(const QString& name, const QString& value, int length) {
    // Comes first because the check digit calculation needs digits only and the full length.
    if (value.size() != length || !allDigits(value)) {
        refuse(name, QStringLiteral("needs %1 digits, not \"%2\"").arg(length).arg(value));
    }
    const int expected = checkDigit(QStringView(value).first(length - 1));
    if (value.back().unicode() - u'0' != expected) {
        refuse(QStringLiteral("check digit"),
               QStringLiteral("%1 %2 ends in %3, its check digit is %4")
                   .arg(name, value, value.back())
                   .arg(expected));
    }
}

// Ties the application identifier that opens an element string to its kind and to the one
// identifier that may follow. GRAI and GIAI have none, as their serial is part of the value
// itself.
struct KindOfKey {
    const char* ai;
    Kind kind;
    const char* secondary;  // the AI of the last field, or nullptr
};

// Holds the same five keys as kPrimary in splitDigitalLink; a key added here alone would not be
// found in a Digital Link.
constexpr KindOfKey kKeys[] = {
    {"01", Kind::sgtin, "21"},     {"00", Kind::sscc, nullptr},   {"414", Kind::sgln, "254"},
    {"8003", Kind::grai, nullptr}, {"8004", Kind::giai, nullptr},
};

EpcIdentity fromElements(const Elements& elements, std::optional<int> prefixLength,
                         bool placeholder) {
    const KindOfKey* key = nullptr;
    for (const KindOfKey& candidate : kKeys) {
        // Only the first pair can name the key, so "(21)...(01)..." is refused even though both
        // parts are known.
        if (!elements.isEmpty() && elements[0].first == QLatin1String(candidate.ai)) {
            key = &candidate;
        }
    }
    if (!key) {
        refuse(QStringLiteral("element string"),
               QStringLiteral("starts with (01), (00), (414), (8003) or (8004)"));
    }
    if (elements.size() > 2 ||
        (elements.size() == 2 && (!key->secondary || elements[1].first != key->secondary))) {
        refuse(QStringLiteral("element string"),
               QStringLiteral("(%1) is not part of a %2 EPC")
                   .arg(elements.last().first, epc::kindName(key->kind)));
    }
    // Nothing in the digits of a key shows where the company prefix ends, so there is no default
    // to fall back on.
    if (!prefixLength) {
        refuse(QStringLiteral("company prefix length"),
               QStringLiteral("an element string or Digital Link URI needs it (6 to 12)"));
    }
    const int length = *prefixLength;
    // The limit of 12 also keeps `12 - length` below from going negative, which QString::mid would
    // take as everything up to the end, check digit included.
    if (length < 6 || length > 12) {
        refuse(QStringLiteral("company prefix length"),
               QStringLiteral("%1 is not between 6 and 12").arg(length));
    }
    EpcIdentity identity;
    identity.kind = key->kind;
    const QString& value = elements[0].second;
    const QString secondary = elements.size() == 2 ? elements[1].second : QString();
    const QString name = QStringLiteral("(") + key->ai + u')';
    switch (key->kind) {
        case Kind::sgtin:
            // The indicator digit moves from the front of the GTIN to the front of the reference,
            // and the check digit is dropped. 80614141123458 with a length of 7 gives the prefix
            // 0614141 and the reference 8 + 12345 = 812345.
            checkKey(QStringLiteral("GTIN"), value, 14);
            identity.companyPrefix = value.mid(1, length);
            identity.reference = value.left(1) + value.mid(1 + length, 12 - length);
            if (elements.size() != 2) {
                refuse(QStringLiteral("serial"), QStringLiteral("the GTIN has no (21) serial"));
            }
            identity.serial = secondary;
            break;
        case Kind::sscc:
            // Same rearrangement with the extension digit; the reference gets 17 - length digits,
            // the count withSerial pads to.
            checkKey(QStringLiteral("SSCC"), value, 18);
            identity.companyPrefix = value.mid(1, length);
            identity.reference = value.left(1) + value.mid(1 + length, 16 - length);
            break;
        case Kind::sgln:
            // A GLN has no leading extra digit, so the prefix starts at once. A 12-digit prefix
            // leaves the reference empty.
            checkKey(QStringLiteral("GLN"), value, 13);
            identity.companyPrefix = value.left(length);
            identity.reference = value.mid(length, 12 - length);
            // A GLN without extension is the extension 0.
            identity.serial = elements.size() == 2 ? secondary : QStringLiteral("0");
            break;
        case Kind::grai:
            if (!value.startsWith(u'0')) {
                refuse(name, QStringLiteral("a GRAI starts with the digit 0"));
            }
            // After the leading 0 come 13 digits with their own check digit, and the serial begins
            // at index 14. A value that is too short yields fewer than 13 digits and is refused
            // here.
            checkKey(QStringLiteral("GRAI"), value.mid(1, 13), 13);
            identity.companyPrefix = value.mid(1, length);
            identity.reference = value.mid(1 + length, 12 - length);
            identity.serial = value.mid(14);
            if (identity.serial.isEmpty()) {
                refuse(QStringLiteral("serial"),
                       QStringLiteral("a GRAI without a serial number has no EPC"));
            }
            break;
        case Kind::giai:
            // There is no fixed length and no check digit to verify; encodeEpc refuses a prefix
            // that is not numeric or a reference that is empty.
            identity.companyPrefix = value.left(length);
            identity.reference = value.mid(length);
            break;
    }
    if (placeholder) {
        // A reference to the field that withSerial will fill, so clearing it changes the identity.
        // For an SSCC it holds only digits after checkKey, so an SSCC template has to be given as
        // a URI.
        QString& last = identity.kind == Kind::sscc || identity.kind == Kind::giai
                            ? identity.reference
                            : identity.serial;
        if (last != kPlaceholder) {
            refuse(serialFieldName(identity.kind),
                   QStringLiteral("a template ends in \"*\" for the serial"));
        }
        last.clear();
        identity.serialPlaceholder = true;
    }
    return identity;
}

}  // namespace

EpcIdentity parseEpcIdentity(QStringView text, std::optional<int> prefixLength, bool placeholder) {
    // Tested before any of the scans over the text.
    if (text.size() > kMaxEpcInputLength) {
        refuse(QStringLiteral("input"),
               QStringLiteral("longer than %1 characters").arg(kMaxEpcInputLength));
    }
    EpcIdentity identity;
    // The starts are matched with their case, so "URN:EPC:ID:" is not recognised.
    if (text.startsWith(QLatin1String("urn:epc:id:"))) {
        identity = parsePureUri(text, placeholder);
        checkPrefixLength(identity, prefixLength);
    } else if (text.startsWith(QLatin1String("urn:epc:tag:"))) {
        identity = parseTagUri(text, placeholder);
        checkPrefixLength(identity, prefixLength);
    } else if (text.startsWith(u'(')) {
        identity = fromElements(splitElementString(text), prefixLength, placeholder);
    } else if (text.startsWith(QLatin1String("https://")) ||
               text.startsWith(QLatin1String("http://"))) {
        identity = fromElements(splitDigitalLink(text), prefixLength, placeholder);
    } else {
        refuse(QStringLiteral("input"),
               QStringLiteral("expected an EPC URI (urn:epc:id:...), a GS1 element string "
                              "((01)...) or a Digital Link URI (https://...)"));
    }
    // Concerns the URN forms, as fromElements has already refused a template without its asterisk.
    if (placeholder && !identity.serialPlaceholder) {
        refuse(serialFieldName(identity.kind),
               QStringLiteral("a template ends in \"*\" for the serial"));
    }
    return identity;
}

}  // namespace tagbench::rfid
