#pragma once

#include <QStringView>
#include <optional>

#include "rfid/uhf_inv_settings.h"
#include "rfid/uhf_tag.h"

namespace tagbench::reader {

// The layouts of the tag lines a UHF reader sends. Which fields a line has depends on the TID and
// RSSI switches the inventory ran with:
//   tag line:    EPC[,TID][,RSSI]
//   report line: EPC[,TID][,RSSI],antenna
// A line with another field count fits no layout and yields nothing. EPC and TID are taken as
// they stand; an RSSI that is not a decimal number reads as 0, a report antenna as 1.

std::optional<rfid::UhfTag> parseUhfTag(QStringView line, const rfid::UhfInvSettings& switches);

struct UhfReportRow {
    rfid::UhfTag tag;
    int antenna = 1;
};

std::optional<UhfReportRow> parseInventoryReport(QStringView line,
                                                 const rfid::UhfInvSettings& switches);

// Whether a continuous or multiplexed line ends an inventory round.
bool isCycleEnd(QStringView line);

// The antenna a round-end line names ("<ROUND FINISHED, ANT=3>" gives 3); 0 when it names none.
// A line that mentions ANT without a readable number also gives 0, so that the rows of the round
// are still published rather than lost.
int parseAntenna(QStringView line);

}  // namespace tagbench::reader
