#pragma once

#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

#include "report_aggregator.h"
#include "sighting_buffer.h"
#include "zone_events.h"

namespace tagbench::cli {

// One tag of an interval as published: "epc" or "uid", "count", "firstSeen", "lastSeen",
// "peakRssi" and "antennas" where the reader gave them, "tid", "decoded".
std::string tagRecordJson(const TagRecord& record);

// An interval as tags messages of at most `maxBytes` each: one, or parts that carry the interval's
// number, their own number and how many there are. Each message takes the next sequence number.
// A record that alone does not fit is left out and counted in `oversized`. An interval without
// tags gives none.
struct IntervalMessages {
    std::vector<TagBatch> batches;
    quint64 oversized = 0;
};
IntervalMessages intervalBatches(const IntervalReport& report, const QString& reader,
                                 const QString& runId, qsizetype maxBytes, quint64& sequence);

// The payload of an events message: {"reader", "runId", "event", "epc" or "uid", "zone",
// "antenna", "time"}, and "lastSeen" when the tag departed.
std::string zoneEventJson(const QString& reader, const QString& runId, const ZoneEvent& event);

QString bridgeTimeOfMs(qint64 ms);

}  // namespace tagbench::cli
