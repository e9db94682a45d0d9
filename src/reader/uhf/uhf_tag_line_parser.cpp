/*
 * Splits the text lines of an inventory into fields and builds tags from them, and reads the
 * antenna from round-end lines. The switches fix the expected field count, and a line must match
 * it exactly before any field is used. The fields are views into the line; makeTag copies them, so
 * a returned tag does not depend on the line.
 */
#include "reader/uhf/uhf_tag_line_parser.h"

#include <array>

#include "reader/decimal_parser.h"

namespace tagbench::reader {

namespace {

// The most fields a layout has: EPC, TID, RSSI and antenna.
constexpr int kMaxFields = 4;
using Fields = std::array<QStringView, kMaxFields>;

// Splits at every "," when that gives exactly `expected` fields.
bool splitExactly(QStringView line, int expected, Fields& fields) {
    if (line.count(u',') != expected - 1) {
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

// The TID is at index 1 whenever it is present, but the RSSI moves with the layout, so the caller
// passes its index. That index is not used when the RSSI switch is off.
rfid::UhfTag makeTag(const Fields& fields, const rfid::UhfInvSettings& switches, int rssiIndex) {
    rfid::UhfTag tag;
    tag.epc = fields[0].toString();
    if (switches.tid) {
        tag.tid = fields[1].toString();
    }
    if (switches.rssi) {
        tag.rssi = parseDecimal(fields[rssiIndex]).value_or(0);
    }
    return tag;
}

}  // namespace

std::optional<rfid::UhfTag> parseUhfTag(QStringView line, const rfid::UhfInvSettings& switches) {
    const int count = 1 + int(switches.tid) + int(switches.rssi);
    Fields fields;
    if (!splitExactly(line, count, fields)) {
        return std::nullopt;
    }
    return makeTag(fields, switches, count - 1);
}

std::optional<UhfReportRow> parseInventoryReport(QStringView line,
                                                 const rfid::UhfInvSettings& switches) {
    // With both switches on this is 4, the full size of Fields: RSSI at index 2, antenna at 3.
    const int count = 2 + int(switches.tid) + int(switches.rssi);
    Fields fields;
    if (!splitExactly(line, count, fields)) {
        return std::nullopt;
    }
    return UhfReportRow{makeTag(fields, switches, count - 2),
                        parseDecimal(fields[count - 1]).value_or(1)};
}

bool isCycleEnd(QStringView line) {
    return line.contains(u"ROUND FINISHED");
}

int parseAntenna(QStringView line) {
    if (!line.contains(u"ANT")) {
        return 0;
    }
    QStringView text = line.sliced(line.lastIndexOf(u',') + 1);
    // For "<ROUND FINISHED, ANT=3>" the cut at the comma leaves " ANT=3>", this one leaves "3>",
    // and dropping the ">" gives 3.
    text = text.sliced(text.lastIndexOf(u'=') + 1);
    if (!text.contains(u'>')) {
        return parseDecimal(text).value_or(0);
    }
    QString digits = text.toString();
    digits.remove(u'>');
    return parseDecimal(digits).value_or(0);
}

}  // namespace tagbench::reader
