/*
 * Writes interval reports and zone events as JSON text. An interval's records are serialised one
 * by one and packed into parts that stay within a byte limit, measured against the longest frame a
 * part could have. Only when all parts are known are they framed and numbered, since each one
 * names the total. The caller's sequence number is advanced in place.
 */
#include "report_message.h"

#include <QDateTime>
#include <climits>

#include <nlohmann/json.hpp>

#include "bridge_message.h"

namespace tagbench::cli {

namespace {

std::string timeText(qint64 ms) {
    return bridgeTimeOfMs(ms).toStdString();
}

// Zero or less becomes JSON null, so the key stays in the message without a value.
nlohmann::ordered_json optionalNumber(int value) {
    return value > 0 ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
}

// Starts with a comma because the text continues an object that already has members. It holds only
// numbers and formatted times, so nothing needs escaping.
std::string frameOf(const IntervalReport& report, std::size_t part, std::size_t parts) {
    return ",\"interval\":" + std::to_string(report.number) + ",\"part\":" + std::to_string(part) +
           ",\"parts\":" + std::to_string(parts) + ",\"from\":\"" + timeText(report.fromMs) +
           "\",\"to\":\"" + timeText(report.toMs) + "\"";
}

}  // namespace

QString bridgeTimeOfMs(qint64 ms) {
    return bridgeTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
}

// Members appear in the order they are set here, and optional ones are left out rather than
// written as null.
std::string tagRecordJson(const TagRecord& record) {
    nlohmann::ordered_json json;
    json[record.uhf ? "epc" : "uid"] = record.key.toStdString();
    if (!record.tagType.isEmpty()) {
        json["tagType"] = record.tagType.toStdString();
    }
    json["count"] = record.count;
    json["firstSeen"] = timeText(record.firstSeenMs);
    json["lastSeen"] = timeText(record.lastSeenMs);
    if (record.peakRssi) {
        json["peakRssi"] = *record.peakRssi;
    }
    if (!record.antennas.empty()) {
        nlohmann::ordered_json antennas = nlohmann::ordered_json::array();
        for (const AntennaSightings& antenna : record.antennas) {
            antennas.push_back(antenna.antenna);
        }
        json["antennas"] = std::move(antennas);
    }
    if (!record.tid.isEmpty()) {
        json["tid"] = record.tid.toStdString();
    }
    if (!record.decoded.isEmpty()) {
        json["decoded"] = record.decoded.toStdString();
    }
    return json.dump();
}

IntervalMessages intervalBatches(const IntervalReport& report, const QString& reader,
                                 const QString& runId, qsizetype maxBytes, quint64& sequence) {
    IntervalMessages result;
    if (report.records.empty()) {
        return result;
    }
    // The frame at its longest: no part number, count of parts or sequence number can have
    // more digits than these.
    const std::size_t most = report.records.size();
    // Each part holds at least one record, so there are never more parts than records, and sizing
    // with that number leaves every real frame no longer than this one.
    TagBatch widest;
    widest.sequence = sequence + most;
    widest.time = bridgeTimeNow();
    widest.frame = frameOf(report, most, most);
    const qsizetype frame = tagMessage(reader, runId, widest).size();

    std::vector<std::vector<TagEntry>> parts;
    // Bytes of the part being filled, frame included. With a limit of 1000, a frame of 200 and
    // records of 300, 400 and 200, it goes to 500, then 901 with the comma; the third would need
    // 1102, so it opens a second part at 400.
    qsizetype used = 0;
    for (const TagRecord& record : report.records) {
        std::string json = tagRecordJson(record);
        const qsizetype size = qsizetype(json.size());
        if (frame + size > maxBytes) {
            ++result.oversized;
            continue;
        }
        // A comma before every tag but the first.
        if (parts.empty() || used + size + 1 > maxBytes) {
            parts.emplace_back();
            used = frame;
        } else {
            ++used;
        }
        used += size;
        // The entry's count is an int and is capped at INT_MAX; the JSON text keeps the full
        // 64-bit count.
        parts.back().push_back(
            TagEntry{std::move(json), int(std::min<qint64>(record.count, INT_MAX))});
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        TagBatch batch;
        // Advanced only for a part that is really made, so an interval whose records are all
        // oversized uses up no number.
        batch.sequence = ++sequence;
        // The same time text as in the measured frame, so its length cannot differ.
        batch.time = widest.time;
        batch.frame = frameOf(report, i + 1, parts.size());
        batch.tags = std::move(parts[i]);
        result.batches.push_back(std::move(batch));
    }
    return result;
}

std::string zoneEventJson(const QString& reader, const QString& runId, const ZoneEvent& event) {
    nlohmann::ordered_json json{{"reader", reader.toStdString()},
                                {"runId", runId.toStdString()},
                                {"event", zoneEventName(event.kind)}};
    json[event.uhf ? "epc" : "uid"] = event.key.toStdString();
    json["zone"] = event.zone.isEmpty() ? nlohmann::ordered_json()
                                        : nlohmann::ordered_json(event.zone.toStdString());
    json["antenna"] = optionalNumber(event.antenna);
    json["time"] = timeText(event.timeMs);
    if (event.kind == ZoneEventKind::departed) {
        json["lastSeen"] = timeText(event.lastSeenMs);
    }
    return json.dump();
}

}  // namespace tagbench::cli
