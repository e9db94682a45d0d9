#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <string>

#include "rfid/inventory_result.h"
#include "sighting_buffer.h"

namespace tagbench::cli {

// Every time stamp the bridge publishes: UTC, RFC 3339 with milliseconds ("...T16:23:05.120Z"),
// whatever the host's time zone.
QString bridgeTime(const QDateTime& time);
QString bridgeTimeNow();

// A fresh id for one run of the bridge: sequence numbers start again with each, so that a
// consumer tells a restart from a gap.
QString newRunId();

// What the reader was asked to report besides the tag itself. A value it was not asked for is
// left out of the message rather than shown as 0 or "" (0 dBm is a real, strong level).
struct ReportedFields {
    bool tid = false;
    bool rssi = false;
};

// One tag of a batch as published; empty for a row that is no tag.
std::string tagEntryJson(const rfid::InventoryResult& row, ReportedFields reported);

// The payload of a tags message: {"reader", "runId", "sequence", "time", the batch's frame,
// "tags": [...]}; of an events message, the message itself. The one place a message of the
// buffer is built.
QByteArray tagMessage(const QString& reader, const QString& runId, const TagBatch& batch);

}  // namespace tagbench::cli
