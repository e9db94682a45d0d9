/*
 * Keeps two parallel rings of per-second values that share one newest position. Both writers first
 * advance the rings to their own time and then change the newest slot; the peak is read back from
 * the finished seconds only.
 */
#include "services/inventory/read_rate_history.h"

#include <algorithm>

namespace tagbench::services {

void ReadRateHistory::advanceTo(qint64 nowMs) {
    const qint64 second = nowMs / 1000;
    if (m_second < 0) {
        m_second = second;
        return;
    }
    // A clock set back starts the current second over rather than rewriting the past.
    if (second <= m_second) {
        return;
    }
    // Capped at one full turn: after an hour's gap 60 slots are overwritten, not 3600.
    const qint64 steps = std::min<qint64>(second - m_second, kSeconds);
    const int tags = m_tags[m_newest];
    for (qint64 i = 0; i < steps; ++i) {
        m_newest = (m_newest + 1) % kSeconds;
        m_sightings[m_newest] = 0;
        m_tags[m_newest] = tags;
    }
    m_second = second;
}

void ReadRateHistory::addSightings(qint64 nowMs, int sightings) {
    advanceTo(nowMs);
    m_sightings[m_newest] += sightings;
}

void ReadRateHistory::setTagCount(qint64 nowMs, int tags) {
    advanceTo(nowMs);
    m_tags[m_newest] = tags;
}

void ReadRateHistory::clear() {
    // The newest position and its second stay, so counting goes on in the same slot.
    m_sightings.fill(0);
    m_tags.fill(0);
}

int ReadRateHistory::peak() const {
    int highest = 1;
    for (int i = 0; i < kCompleteSeconds; ++i) {
        highest = std::max({highest, sightingsAt(i), tagsAt(i)});
    }
    return highest;
}

}  // namespace tagbench::services
