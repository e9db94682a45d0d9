/*
 * Turns single HF response lines into typed values, each line judged on its own with nothing
 * remembered between calls. Inventory, tag type and AFI lines end in a LineVerdict, which keeps a
 * rejected line apart from one that carries nothing. The MFC and NTAG answers end in an HfAnswer,
 * where a wrong shape is malformed and a right shape with unreadable numbers is unusable. The
 * callers' response rules act on that difference when they decide whether a line becomes the
 * reader text.
 */
#include "reader/hf/hf_answer_parser.h"

#include <QList>
#include <QRegularExpression>

#include "reader/decimal_parser.h"
#include "rfid/enum_table.h"
#include "rfid/hex_string.h"

namespace tagbench::reader {

namespace {

// Empty fields are kept, so "1,,2" has three parts and a trailing comma adds one; the exact counts
// tested below rely on it.
QList<QStringView> fields(QStringView line) {
    return line.split(u',');
}

// Flags are compared as text: "01" or "1 " counts as false, not as an error.
bool isOne(QStringView text) {
    return text == u"1";
}

const QLatin1String kBadUid("UID not hexadecimal");

}  // namespace

LineVerdict<QString> parseInventoryUid(QStringView line) {
    // Tested before the digits, so that an empty line ends as "none" and not as a bad UID.
    if (line.isEmpty()) {
        return LineVerdict<QString>::none();
    }
    if (!rfid::isHexDigits(line)) {
        return LineVerdict<QString>::rejected(kBadUid);
    }
    return LineVerdict<QString>::of(line.toString());
}

LineVerdict<HfTagTypeLine> parseTagTypeLine(QStringView line) {
    using Verdict = LineVerdict<HfTagTypeLine>;
    // The comma is looked for first: a line without one is "none" even if its text is not
    // hexadecimal.
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0) {
        return Verdict::none();
    }
    const QStringView uid = line.first(comma);
    if (!rfid::isHexDigits(uid)) {
        return Verdict::rejected(kBadUid);
    }
    const QStringView rest = line.sliced(comma + 1);
    // Further fields are ignored.
    const qsizetype end = rest.indexOf(u',');
    // "E004,ABC,7" gives the type text "ABC". "E004," is still accepted, with an empty type text.
    const QStringView type = end < 0 ? rest : rest.first(end);
    return Verdict::of(
        HfTagTypeLine{uid.toString(), type.toString(), rfid::tagTypeFromProtocolString(type)});
}

LineVerdict<std::optional<int>> parseAfi(QStringView line) {
    const std::optional<int> afi = parseDecimal(line);
    // Only a number that was read can be rejected: "256" and "-1" are, while "abc" passes as an
    // accepted line with an absent AFI.
    if (afi && (*afi < 0 || *afi > 0xff)) {
        return LineVerdict<std::optional<int>>::rejected(QLatin1String("AFI not a byte"));
    }
    return LineVerdict<std::optional<int>>::of(afi);
}

std::optional<HfRadioInterface> parseRadioInterface(QStringView line) {
    const QList<QStringView> parts = fields(line);
    if (parts.size() != 2) {
        return std::nullopt;
    }
    // The line has the subcarrier first, the struct the modulation: "SINGLE,100" becomes {100,
    // "SINGLE"}.
    return HfRadioInterface{parseDecimal(parts[1]), parts[0].toString()};
}

std::optional<HfIllegalBlock> parseIllegalBlock(QStringView line) {
    // Groups 3 and 4 are the bounds in brackets. Because \d* also matches no digits, "[-7]" still
    // matches and leaves the start absent.
    static const QRegularExpression pattern(
        QStringLiteral(R"(<Illegal block for (.*): (\d*) \[(\d*)-(\d*)\]>)"));
    // Most lines are block data; skip the expression for them.
    if (!line.contains(u"<Illegal block for ")) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = pattern.match(line.toString());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return HfIllegalBlock{parseDecimal(match.capturedView(3)), parseDecimal(match.capturedView(4))};
}

HfAnswer<rfid::MfcValueBlock> parseMfcValueBlock(QStringView line) {
    const QList<QStringView> parts = fields(line);
    if (parts.size() != 2) {
        return HfAnswer<rfid::MfcValueBlock>::malformed();
    }
    const std::optional<int> value = parseDecimal(parts[0]);
    const std::optional<int> address = parseDecimal(parts[1]);
    // "12,4" gives value 12 at address 4; "12,x" has the right shape but is unusable as a whole,
    // as half a value block is never returned.
    if (!value || !address) {
        return HfAnswer<rfid::MfcValueBlock>::unusable();
    }
    return HfAnswer<rfid::MfcValueBlock>::of({*value, *address});
}

HfAnswer<rfid::MfcAccessBits> parseMfcAccessBits(QStringView line) {
    // Only the length is checked. Any character other than '1' reads as a cleared bit, so "1x0"
    // gives true, false, false.
    if (line.size() != 3) {
        return HfAnswer<rfid::MfcAccessBits>::malformed();
    }
    return HfAnswer<rfid::MfcAccessBits>::of({line[0] == u'1', line[1] == u'1', line[2] == u'1'});
}

HfAnswer<QString> parseNtagAcknowledge(QStringView line) {
    // Four characters are required, but they are not checked to be hexadecimal.
    if (line.size() != 4) {
        return HfAnswer<QString>::malformed();
    }
    return HfAnswer<QString>::of(line.toString());
}

HfAnswer<rfid::NtagAccessConfiguration> parseNtagAccessConfiguration(QStringView line) {
    const QList<QStringView> parts = fields(line);
    if (parts.size() != 3) {
        return HfAnswer<rfid::NtagAccessConfiguration>::malformed();
    }
    const std::optional<int> page = parseDecimal(parts[0]);
    const std::optional<int> authLimit = parseDecimal(parts[2]);
    // Only the two numbers can make the answer unusable; the flag between them falls back to
    // false.
    if (!page || !authLimit) {
        return HfAnswer<rfid::NtagAccessConfiguration>::unusable();
    }
    return HfAnswer<rfid::NtagAccessConfiguration>::of({*page, isOne(parts[1]), *authLimit});
}

HfAnswer<rfid::NtagMirrorConfiguration> parseNtagMirrorConfiguration(QStringView line) {
    const QList<QStringView> parts = fields(line);
    if (parts.size() != 3) {
        return HfAnswer<rfid::NtagMirrorConfiguration>::malformed();
    }
    const std::optional<int> page = parseDecimal(parts[1]);
    const std::optional<int> byte = parseDecimal(parts[2]);
    if (!page || !byte) {
        return HfAnswer<rfid::NtagMirrorConfiguration>::unusable();
    }
    // An unknown mode word reads as off, whereas an unreadable page or byte makes the whole answer
    // unusable.
    const rfid::NtagMirrorMode mode =
        rfid::fromProtocolWord<rfid::NtagMirrorMode>(parts[0]).value_or(rfid::NtagMirrorMode::off);
    return HfAnswer<rfid::NtagMirrorConfiguration>::of({mode, *page, *byte});
}

HfAnswer<rfid::NtagCounterConfiguration> parseNtagCounterConfiguration(QStringView line) {
    const QList<QStringView> parts = fields(line);
    if (parts.size() != 2) {
        return HfAnswer<rfid::NtagCounterConfiguration>::malformed();
    }
    return HfAnswer<rfid::NtagCounterConfiguration>::of({isOne(parts[0]), isOne(parts[1])});
}

// Has no malformed or unusable outcome: whatever is not "1" means false.
HfAnswer<bool> parseNtagModulation(QStringView line) {
    return HfAnswer<bool>::of(isOne(line));
}

HfAnswer<int> parseNtagNfcCounter(QStringView line) {
    const std::optional<int> counter = parseDecimal(line);
    return counter ? HfAnswer<int>::of(*counter) : HfAnswer<int>::unusable();
}

HfAnswer<bool> parseNtagConfigurationLock(QStringView line) {
    // Read as a number, unlike the modulation flag: "01" is true, "2" is false and "x" is
    // unusable.
    const std::optional<int> lock = parseDecimal(line);
    return lock ? HfAnswer<bool>::of(*lock == 1) : HfAnswer<bool>::unusable();
}

}  // namespace tagbench::reader
