/*
 * Turns one text line from a UHF reader into a verdict: nothing, a rejection with its reason, or a
 * parsed value. Both row parsers work out the field count from the inventory switches, split the
 * line into views, and let one shared helper check EPC, TID and RSSI. The switches must therefore
 * be those the inventory ran with, or the fields are counted wrongly. Round-end lines take a
 * separate path that only looks for an antenna number.
 */
#include "reader/uhf/uhf_tag_line_parser.h"

#include <array>

#include "reader/decimal_parser.h"
#include "rfid/hex_string.h"

namespace tagbench::reader {

namespace {

// The most fields a layout has: EPC, TID, RSSI and antenna.
constexpr int kMaxFields = 4;
using Fields = std::array<QStringView, kMaxFields>;

const QLatin1String kBadEpc("EPC not hexadecimal");
const QLatin1String kBadTid("TID not hexadecimal");
const QLatin1String kBadRssi("RSSI not a number from -128 to 0");

// Splits at every "," when that gives exactly `expected` fields.
bool splitExactly(QStringView line, int expected, Fields& fields) {
    // Exactly `expected` - 1 commas are required, so the indexOf calls below always find one. With
    // `expected` 1 the loop is skipped and the whole line is field 0.
    if (line.contains(u'<') || line.count(u',') != expected - 1) {
        return false;
    }
    qsizetype start = 0;
    for (int i = 0; i < expected - 1; ++i) {
        const qsizetype comma = line.indexOf(u',', start);
        fields[i] = line.sliced(start, comma - start);
        start = comma + 1;
    }
    fields[expected - 1] = line.sliced(start);
    return true;
}

std::optional<int> numberIn(QStringView text, int lowest, int highest) {
    const std::optional<int> number = parseDecimal(text);
    if (!number || *number < lowest || *number > highest) {
        return std::nullopt;
    }
    return number;
}

// `rssiIndex` is read only when the RSSI switch is on. The fields are views into the caller's
// line, so toString copies what the tag keeps.
LineVerdict<rfid::UhfTag> makeTag(const Fields& fields, const rfid::UhfInvSettings& switches,
                                  int rssiIndex) {
    using Verdict = LineVerdict<rfid::UhfTag>;
    rfid::UhfTag tag;
    if (!rfid::isHexDigits(fields[0])) {
        return Verdict::rejected(kBadEpc);
    }
    tag.epc = fields[0].toString();
    if (switches.tid) {
        if (!rfid::isHexDigits(fields[1])) {
            return Verdict::rejected(kBadTid);
        }
        tag.tid = fields[1].toString();
    }
    if (switches.rssi) {
        const std::optional<int> rssi = numberIn(fields[rssiIndex], kMinRssi, kMaxRssi);
        if (!rssi) {
            return Verdict::rejected(kBadRssi);
        }
        tag.rssi = *rssi;
    }
    return Verdict::of(std::move(tag));
}

}  // namespace

LineVerdict<rfid::UhfTag> parseUhfTag(QStringView line, const rfid::UhfInvSettings& switches) {
    const int count = 1 + int(switches.tid) + int(switches.rssi);
    Fields fields;
    if (!splitExactly(line, count, fields)) {
        return LineVerdict<rfid::UhfTag>::none();
    }
    // RSSI comes last here: with both switches on, count is 3 and RSSI is field 2.
    return makeTag(fields, switches, count - 1);
}

LineVerdict<UhfReportRow> parseInventoryReport(QStringView line,
                                               const rfid::UhfInvSettings& switches, int antennas) {
    using Verdict = LineVerdict<UhfReportRow>;
    const int count = 2 + int(switches.tid) + int(switches.rssi);
    Fields fields;
    if (!splitExactly(line, count, fields)) {
        return Verdict::none();
    }
    // The antenna takes the last field, so RSSI sits one before it: with only RSSI on, count is 3,
    // RSSI is field 1 and the antenna field 2.
    LineVerdict<rfid::UhfTag> tag = makeTag(fields, switches, count - 2);
    if (tag.isRejected()) {
        return Verdict::rejected(tag.rejection);
    }
    const std::optional<int> antenna = numberIn(fields[count - 1], 1, antennas);
    if (!antenna) {
        return Verdict::rejected(kBadAntennaReason);
    }
    return Verdict::of(UhfReportRow{std::move(*tag.value), *antenna});
}

bool isCycleEnd(QStringView line) {
    return line.contains(u"ROUND FINISHED");
}

LineVerdict<int> parseAntenna(QStringView line, int antennas) {
    if (!line.contains(u"ANT")) {
        // 0 cannot be mistaken for an antenna, since accepted numbers start at 1.
        return LineVerdict<int>::of(0);
    }
    // "<ROUND FINISHED, ANT=3>" shrinks to " ANT=3>", then "3>", then "3". Without a comma or "=",
    // lastIndexOf gives -1 and the text is kept from its start.
    QStringView text = line.sliced(line.lastIndexOf(u',') + 1);
    text = text.sliced(text.lastIndexOf(u'=') + 1);
    QString digits = text.toString();
    digits.remove(u'>');
    const std::optional<int> antenna = numberIn(digits, 1, antennas);
    if (!antenna) {
        return LineVerdict<int>::rejected(kBadAntennaReason);
    }
    return LineVerdict<int>::of(*antenna);
}

}  // namespace tagbench::reader
