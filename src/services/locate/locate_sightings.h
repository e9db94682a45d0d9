#pragma once

#include <QtGlobal>
#include <deque>
#include <optional>

namespace tagbench::services {

// What locating one tag has learnt so far: its RSSI smoothed over the last half second, when it
// was last seen and on which antenna. Times are milliseconds of one monotonic clock, given by the
// caller, so the arithmetic can be checked without waiting.
//
// The smoothing is a time-windowed arithmetic mean: every sighting of the last kWindowMs counts
// once, older ones not at all. Unlike an exponential average it forgets a tag that has left the
// field within the window instead of creeping towards nothing, and a burst of sightings weighs as
// many times as the reader saw the tag.
class LocateSightings {
public:
    static constexpr qint64 kWindowMs = 500;

    void add(qint64 nowMs, int rssi, int antenna);
    // Forgets everything, as before the first sighting.
    void clear();

    // Mean RSSI of the sightings in (nowMs - kWindowMs, nowMs]; none when there were none.
    std::optional<double> smoothedRssi(qint64 nowMs);
    // Milliseconds since the last sighting; none before the first.
    std::optional<qint64> ageMs(qint64 nowMs) const;
    // Antenna of the last sighting; none before the first.
    std::optional<int> antenna() const { return m_antenna; }
    // Every sighting since the last clear.
    qint64 total() const { return m_total; }

private:
    struct Sighting {
        qint64 atMs;
        int rssi;
    };
    void forgetBefore(qint64 nowMs);

    // Oldest first; a running sum keeps the mean O(1) at thousands of sightings a second.
    std::deque<Sighting> m_window;
    qint64 m_sum = 0;
    std::optional<qint64> m_lastMs;
    std::optional<int> m_antenna;
    qint64 m_total = 0;
};

}  // namespace tagbench::services
