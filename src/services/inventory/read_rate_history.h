#pragma once

#include <QtGlobal>
#include <array>

namespace tagbench::services {

// Sightings per second and the number of tags in the table over the last minute, one slot per
// wall-clock second, newest last. Seconds without a batch count as zero sightings and keep the
// tag count they started with. Fixed storage: nothing is allocated while it runs.
class ReadRateHistory {
public:
    static constexpr int kSeconds = 60;
    // The seconds that are over: every slot but the current one, which is still filling.
    static constexpr int kCompleteSeconds = kSeconds - 1;

    // Moves the newest slot to the second of `nowMs` (milliseconds since the epoch).
    void advanceTo(qint64 nowMs);
    void addSightings(qint64 nowMs, int sightings);
    void setTagCount(qint64 nowMs, int tags);
    // Every slot back to zero.
    void clear();

    // index 0 is the oldest second, kSeconds - 1 the current one.
    int sightingsAt(int index) const { return m_sightings[slot(index)]; }
    int tagsAt(int index) const { return m_tags[slot(index)]; }
    // The sightings of the newest second that is over; the current one would read low until it
    // ends.
    int lastCompleteSightings() const { return sightingsAt(kCompleteSeconds - 1); }
    // The largest value of both series over the complete seconds, at least 1, for scaling.
    int peak() const;

private:
    int slot(int index) const { return (m_newest + 1 + index) % kSeconds; }

    std::array<int, kSeconds> m_sightings{};
    std::array<int, kSeconds> m_tags{};
    int m_newest = kSeconds - 1;
    qint64 m_second = -1;
};

}  // namespace tagbench::services
