#pragma once

#include <QStringView>

#include "reader/rejected_lines.h"
#include "rfid/uhf_inv_settings.h"
#include "rfid/uhf_tag.h"

namespace tagbench::reader {

// The layouts of the tag lines a UHF reader sends. Which fields a line has depends on the TID and
// RSSI switches the inventory ran with:
//   tag line:    EPC[,TID][,RSSI]
//   report line: EPC[,TID][,RSSI],antenna
// A line with another field count fits no layout, and a line holding "<" is one of the reader's
// messages ("<NO TAGS FOUND>"): both yield nothing. A line that fits is rejected when its EPC or
// TID is not hexadecimal, its RSSI is not a number from kMinRssi to kMaxRssi, or its antenna is
// not one of the model's (1 to `antennas`). EPC and TID are kept as they stand.

// dBm: a tag's answer never arrives stronger than the reader's own output.
inline constexpr int kMinRssi = -128;
inline constexpr int kMaxRssi = 0;

// Why an antenna number is refused, in tag lines and in settings answers alike.
inline constexpr QLatin1String kBadAntennaReason("antenna not one of the model's");

LineVerdict<rfid::UhfTag> parseUhfTag(QStringView line, const rfid::UhfInvSettings& switches);

struct UhfReportRow {
    rfid::UhfTag tag;
    int antenna = 1;
};

LineVerdict<UhfReportRow> parseInventoryReport(QStringView line,
                                               const rfid::UhfInvSettings& switches, int antennas);

// Whether a continuous or multiplexed line ends an inventory round.
bool isCycleEnd(QStringView line);

// The antenna a round-end line names ("<ROUND FINISHED, ANT=3>" gives 3); 0 when it names none.
// A number that does not read or is not one of the model's antennas is rejected: the caller still
// publishes the round's rows, with antenna 0, rather than lose them.
LineVerdict<int> parseAntenna(QStringView line, int antennas);

}  // namespace tagbench::reader
