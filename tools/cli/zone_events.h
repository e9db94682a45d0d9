#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <vector>

#include "bridge_config.h"
#include "report_aggregator.h"

namespace tagbench::cli {

enum class ZoneEventKind { arrived, moved, departed };

struct ZoneEvent {
    ZoneEventKind kind = ZoneEventKind::arrived;
    QString key;
    bool uhf = true;
    // Empty when the antenna belongs to no zone.
    QString zone;
    // 0 when the reader named none.
    int antenna = 0;
    qint64 timeMs = 0;
    // When the tag was last seen (the same as timeMs for an arrival).
    qint64 lastSeenMs = 0;
};

const char* zoneEventName(ZoneEventKind kind);

// Tells a reader's tags arriving, moving between zones and departing. A tag arrives once, with
// its first sighting, and then only again after it departed; it moves when the antenna that saw
// it strongest over an interval lies in another named zone (an antenna of no zone leaves the tag
// where it was); it departs when it went unseen for departAfter, or with the inventory's end.
// At most `maxTags` tags are followed; sightings of others are counted, not followed.
class ZoneEvents {
public:
    using Observer = std::function<void(const ZoneEvent&)>;

    ZoneEvents(BridgeEvents config, std::size_t maxTags, Observer observer);

    void sighted(const TagSighting& sighting);
    // At the end of an interval: moves by its records, departures by `nowMs`.
    void tick(const std::vector<TagRecord>& interval, qint64 nowMs);
    // The inventory ended: every tag still present departs.
    void departAll(qint64 nowMs);

    std::size_t present() const { return std::size_t(m_tags.size()); }
    quint64 untracked() const { return m_untracked; }
    // True once, the first time a tag is not followed.
    bool takeOverflowNotice();

private:
    struct Present {
        bool uhf = true;
        int antenna = 0;
        QString zone;
        qint64 lastSeenMs = 0;
    };
    QString zoneOf(int antenna) const;
    void depart(const QString& key, const Present& tag, qint64 nowMs);

    BridgeEvents m_config;
    std::size_t m_maxTags;
    Observer m_observer;
    QHash<QString, Present> m_tags;
    quint64 m_untracked = 0;
    bool m_overflowNoticePending = false;
    bool m_overflowTold = false;
};

}  // namespace tagbench::cli
