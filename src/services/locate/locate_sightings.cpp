/*
 * Keeps a sliding window of sightings with a running sum, trimmed on both adding and reading, so
 * the mean needs no pass over the window.
 */
#include "services/locate/locate_sightings.h"

namespace tagbench::services {

void LocateSightings::add(qint64 nowMs, int rssi, int antenna) {
    m_window.push_back({nowMs, rssi});
    m_sum += rssi;
    m_lastMs = nowMs;
    m_antenna = antenna;
    ++m_total;
    forgetBefore(nowMs);
}

void LocateSightings::clear() {
    m_window.clear();
    m_sum = 0;
    m_lastMs.reset();
    m_antenna.reset();
    m_total = 0;
}

std::optional<double> LocateSightings::smoothedRssi(qint64 nowMs) {
    forgetBefore(nowMs);
    if (m_window.empty()) {
        return std::nullopt;
    }
    return static_cast<double>(m_sum) / static_cast<double>(m_window.size());
}

std::optional<qint64> LocateSightings::ageMs(qint64 nowMs) const {
    if (!m_lastMs) {
        return std::nullopt;
    }
    // A time earlier than the last sighting gives 0, not a negative age.
    return nowMs > *m_lastMs ? nowMs - *m_lastMs : 0;
}

void LocateSightings::forgetBefore(qint64 nowMs) {
    // Entries are in time order, so trimming stops at the first one young enough: at 1000, a
    // sighting at 500 goes and one at 501 stays.
    while (!m_window.empty() && m_window.front().atMs <= nowMs - kWindowMs) {
        m_sum -= m_window.front().rssi;
        m_window.pop_front();
    }
}

}  // namespace tagbench::services
