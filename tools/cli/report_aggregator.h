#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <vector>

#include "rfid/inventory_result.h"

namespace tagbench::cli {

// One row of a reader's batch as the interval report and the zone events see it. Times are
// milliseconds since the epoch (UTC).
struct TagSighting {
    QString key;
    // An EPC (UHF) or a UID (HF).
    bool uhf = true;
    int count = 1;
    qint64 timeMs = 0;
    // 0 when the reader named none.
    int antenna = 0;
    // Only when the reader was asked for it.
    std::optional<int> rssi;
    QString tid;
    QString decoded;
    QString tagType;
};

// What the reader was asked to report besides the tag itself; rows that are no tag give nothing.
// The decoded EPC is left to the caller: it is wanted once per tag and interval.
std::optional<TagSighting> sightingOf(const rfid::InventoryResult& row, bool withTid, bool withRssi,
                                      qint64 fallbackMs);

// One antenna's share of a tag's sightings in an interval.
struct AntennaSightings {
    int antenna = 0;
    int count = 0;
    std::optional<int> peakRssi;
};

// One tag over one interval: how often, when first and last, how strong at best, where.
struct TagRecord {
    QString key;
    bool uhf = true;
    qint64 count = 0;
    qint64 firstSeenMs = 0;
    qint64 lastSeenMs = 0;
    std::optional<int> peakRssi;
    // Antennas the reader named, in the order they first saw the tag.
    std::vector<AntennaSightings> antennas;
    QString tid;
    QString decoded;
    QString tagType;

    // The antenna of the strongest sighting, or of the most sightings when the reader gives no
    // level; 0 when it named none.
    int strongestAntenna() const;
};

// The tags of one interval, each once, in the order they were first seen in it.
struct IntervalReport {
    // Counted from 1 per reader and run; an interval without tags has its number too.
    quint64 number = 0;
    qint64 fromMs = 0;
    qint64 toMs = 0;
    std::vector<TagRecord> records;
};

// Adds a reader's sightings up per tag until the interval is taken. At most `maxTags` tags are
// kept per interval: sightings of tags beyond are counted, not kept.
class ReportAggregator {
public:
    ReportAggregator(std::size_t maxTags, qint64 startMs);

    void add(const TagSighting& sighting);
    // Whether the interval so far has seen the tag.
    bool holds(const QString& key) const;
    // The interval up to `nowMs`; the next one starts there.
    IntervalReport take(qint64 nowMs);

    std::size_t tags() const { return m_records.size(); }
    std::size_t maxTags() const { return m_maxTags; }
    // Sightings not kept because the interval held its limit of tags, over the run.
    quint64 untracked() const { return m_untracked; }
    // True once, the first time a sighting is not kept.
    bool takeOverflowNotice();

private:
    std::size_t m_maxTags;
    qint64 m_startMs;
    quint64 m_number = 0;
    std::vector<TagRecord> m_records;
    QHash<QString, std::size_t> m_index;
    quint64 m_untracked = 0;
    bool m_overflowNoticePending = false;
    bool m_overflowTold = false;
};

}  // namespace tagbench::cli
