/*
 * Reduces UHF and HF inventory rows to one common sighting and adds the sightings up per tag until
 * the interval is taken. A sighting goes into its tag's record and then into the share of its
 * antenna; taking the interval moves the records out and begins the next one where this one ended.
 * m_index holds each key's position in m_records, so the two must change together. The interval
 * number, the untracked count and the overflow flags carry on across intervals.
 */
#include "report_aggregator.h"

#include <algorithm>

#include "rfid/enum_table.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"

namespace tagbench::cli {

namespace {

// The rows of a batch share one time, and a local time asks the C library about the zone on every
// conversion: the last one is kept.
qint64 msecsOf(const QDateTime& time) {
    static QDateTime lastTime;
    static qint64 lastMs = 0;
    if (time.timeSpec() != lastTime.timeSpec() || time != lastTime) {
        lastTime = time;
        lastMs = time.toMSecsSinceEpoch();
    }
    return lastMs;
}

}  // namespace

std::optional<TagSighting> sightingOf(const rfid::InventoryResult& row, bool withTid, bool withRssi,
                                      qint64 fallbackMs) {
    TagSighting sighting;
    if (const auto* uhf = dynamic_cast<const rfid::UhfInventoryResult*>(&row)) {
        sighting.key = uhf->tag.epc;
        // A negative antenna becomes 0, the value for none, which add() keeps out of the antenna
        // list.
        sighting.antenna = std::max(uhf->lastAntenna, 0);
        if (withRssi) {
            sighting.rssi = uhf->tag.rssi;
        }
        if (withTid) {
            sighting.tid = uhf->tag.tid;
        }
    } else if (const auto* hf = dynamic_cast<const rfid::HfInventoryResult*>(&row)) {
        sighting.key = hf->tag.uid;
        sighting.uhf = false;
        sighting.tagType = rfid::enumName(hf->tag.tagType);
    } else {
        return std::nullopt;
    }
    if (sighting.key.isEmpty()) {
        return std::nullopt;
    }
    // A row stands for at least one sighting, so a count of 0 still adds 1.
    sighting.count = std::max(row.count, 1);
    sighting.timeMs = row.timestamp.isValid() ? msecsOf(row.timestamp) : fallbackMs;
    return sighting;
}

// Levels are compared only when both antennas have one: -48 beats -60 whatever the counts. If
// either lacks a level, the counts decide. A tie keeps the antenna listed earlier.
int TagRecord::strongestAntenna() const {
    const AntennaSightings* best = nullptr;
    for (const AntennaSightings& entry : antennas) {
        if (!best) {
            best = &entry;
            continue;
        }
        const bool stronger = entry.peakRssi && best->peakRssi ? *entry.peakRssi > *best->peakRssi
                                                               : entry.count > best->count;
        if (stronger) {
            best = &entry;
        }
    }
    return best ? best->antenna : 0;
}

ReportAggregator::ReportAggregator(std::size_t maxTags, qint64 startMs)
    : m_maxTags(maxTags), m_startMs(startMs) {}

void ReportAggregator::add(const TagSighting& sighting) {
    auto found = m_index.find(sighting.key);
    if (found == m_index.end()) {
        if (m_records.size() >= m_maxTags) {
            // Grows by the row's count, not by one: a row of 5 for a tag beyond the limit adds 5.
            // Tags already in the interval are still added up when it is full.
            m_untracked += quint64(sighting.count);
            if (!m_overflowTold) {
                m_overflowTold = true;
                m_overflowNoticePending = true;
            }
            return;
        }
        // The size before push_back is the position the new record will get. Positions stay valid
        // when the vector grows, where pointers would not.
        found = m_index.insert(sighting.key, m_records.size());
        TagRecord record;
        record.key = sighting.key;
        record.uhf = sighting.uhf;
        record.firstSeenMs = sighting.timeMs;
        record.lastSeenMs = sighting.timeMs;
        record.tagType = sighting.tagType;
        m_records.push_back(std::move(record));
    }
    // A new record arrives here with count 0, so its first sighting is added by the same lines as
    // later ones.
    TagRecord& record = m_records[*found];
    record.count += sighting.count;
    // Minimum and maximum make the result independent of the order in which sightings arrive.
    record.firstSeenMs = std::min(record.firstSeenMs, sighting.timeMs);
    record.lastSeenMs = std::max(record.lastSeenMs, sighting.timeMs);
    if (sighting.rssi && (!record.peakRssi || *sighting.rssi > *record.peakRssi)) {
        record.peakRssi = sighting.rssi;
    }
    if (!sighting.tid.isEmpty()) {
        record.tid = sighting.tid;
    }
    if (!sighting.decoded.isEmpty()) {
        record.decoded = sighting.decoded;
    }
    if (sighting.antenna <= 0) {
        return;
    }
    auto antenna = std::find_if(
        record.antennas.begin(), record.antennas.end(),
        [&sighting](const AntennaSightings& entry) { return entry.antenna == sighting.antenna; });
    if (antenna == record.antennas.end()) {
        record.antennas.push_back(AntennaSightings{sighting.antenna, 0, std::nullopt});
        antenna = record.antennas.end() - 1;
    }
    antenna->count += sighting.count;
    if (sighting.rssi && (!antenna->peakRssi || *sighting.rssi > *antenna->peakRssi)) {
        antenna->peakRssi = sighting.rssi;
    }
}

bool ReportAggregator::holds(const QString& key) const {
    return m_index.contains(key);
}

IntervalReport ReportAggregator::take(qint64 nowMs) {
    IntervalReport report;
    report.number = ++m_number;
    report.fromMs = m_startMs;
    // If the clock went back, the interval ends at its own start: from 5000 with now at 4000 gives
    // 5000 to 5000, never a negative span.
    report.toMs = std::max(nowMs, m_startMs);
    report.records = std::move(m_records);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly along with the
    // index that points into it.
    m_records.clear();
    m_index.clear();
    m_startMs = report.toMs;
    return report;
}

// Reading the notice clears it, while m_overflowTold stays set, so later full intervals raise no
// second one.
bool ReportAggregator::takeOverflowNotice() {
    const bool pending = m_overflowNoticePending;
    m_overflowNoticePending = false;
    return pending;
}

}  // namespace tagbench::cli
