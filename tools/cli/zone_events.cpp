/*
 * Keeps the tags now present and reports their arrival, moves between zones and departure to the
 * observer. sighted() is the one place that adds a tag; tick() then refreshes known tags from an
 * interval's records and removes those unseen for too long.
 */
#include "zone_events.h"

#include <algorithm>
#include <array>

namespace tagbench::cli {

const char* zoneEventName(ZoneEventKind kind) {
    static constexpr std::array names{"arrived", "moved", "departed"};
    // The kind is used as an index, so the names must stand in the order of the enumerators; at()
    // throws beyond them.
    return names.at(std::size_t(kind));
}

ZoneEvents::ZoneEvents(BridgeEvents config, std::size_t maxTags, Observer observer)
    : m_config(std::move(config)), m_maxTags(maxTags), m_observer(std::move(observer)) {}

QString ZoneEvents::zoneOf(int antenna) const {
    const auto found = m_config.zones.find(antenna);
    return found == m_config.zones.end() ? QString() : found->second;
}

void ZoneEvents::sighted(const TagSighting& sighting) {
    const auto found = m_tags.find(sighting.key);
    if (found != m_tags.end()) {
        // A late sighting must not turn the time back: after 5000, one of 4800 leaves 5000.
        found->lastSeenMs = std::max(found->lastSeenMs, sighting.timeMs);
        return;
    }
    // At the limit a new tag is not tracked, only its sightings are counted, and m_overflowTold
    // keeps later ones from raising the notice again.
    if (std::size_t(m_tags.size()) >= m_maxTags) {
        m_untracked += quint64(sighting.count);
        if (!m_overflowTold) {
            m_overflowTold = true;
            m_overflowNoticePending = true;
        }
        return;
    }
    const Present tag{sighting.uhf, sighting.antenna, zoneOf(sighting.antenna), sighting.timeMs};
    m_tags.insert(sighting.key, tag);
    m_observer(ZoneEvent{ZoneEventKind::arrived, sighting.key, tag.uhf, tag.zone, tag.antenna,
                         sighting.timeMs, sighting.timeMs});
}

void ZoneEvents::tick(const std::vector<TagRecord>& interval, qint64 nowMs) {
    for (const TagRecord& record : interval) {
        const auto found = m_tags.find(record.key);
        if (found == m_tags.end()) {
            continue;
        }
        found->lastSeenMs = std::max(found->lastSeenMs, record.lastSeenMs);
        const int antenna = record.strongestAntenna();
        const QString zone = zoneOf(antenna);
        // An antenna without a zone proves presence but no move, so the last zone and antenna
        // stay.
        if (zone.isEmpty()) {
            continue;
        }
        found->antenna = antenna;
        if (zone != found->zone) {
            found->zone = zone;
            m_observer(ZoneEvent{ZoneEventKind::moved, record.key, found->uhf, zone, antenna,
                                 record.lastSeenMs, record.lastSeenMs});
        }
    }
    const qint64 departAfter = m_config.departAfter.count();
    for (auto it = m_tags.begin(); it != m_tags.end();) {
        // Runs after the records above, so a tag seen in this interval is refreshed first. With
        // departAfter at 3000 and a tag last seen at 10000, it stays at 12999 and departs at
        // 13000.
        if (nowMs - it->lastSeenMs < departAfter) {
            ++it;
            continue;
        }
        // Copied because erase() ends the entry, and the observer is told once the tag is gone
        // from m_tags.
        const QString key = it.key();
        const Present tag = *it;
        it = m_tags.erase(it);
        depart(key, tag, nowMs);
    }
}

void ZoneEvents::departAll(qint64 nowMs) {
    const QHash<QString, Present> tags = std::exchange(m_tags, {});
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        depart(it.key(), *it, nowMs);
    }
}

void ZoneEvents::depart(const QString& key, const Present& tag, qint64 nowMs) {
    // The event carries the time of the decision and, apart from it, when the tag was last seen;
    // the other two kinds give one time twice.
    m_observer(ZoneEvent{ZoneEventKind::departed, key, tag.uhf, tag.zone, tag.antenna, nowMs,
                         tag.lastSeenMs});
}

bool ZoneEvents::takeOverflowNotice() {
    const bool pending = m_overflowNoticePending;
    m_overflowNoticePending = false;
    return pending;
}

}  // namespace tagbench::cli
