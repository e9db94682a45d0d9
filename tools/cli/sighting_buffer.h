#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <string>
#include <vector>

namespace tagbench::cli {

// One tag of a batch, already in its JSON form, with the sightings it stands for.
struct TagEntry {
    std::string json;
    int count = 1;
};

// One batch of a reader as it will be published: numbered per reader, so that a subscriber can
// see that nothing is missing.
struct TagBatch {
    quint64 sequence = 0;
    QString time;
    std::vector<TagEntry> tags;

    qsizetype sightings() const;
};

// The tag batches of one reader that the broker has not yet acknowledged, bounded by a number of
// sightings: beyond it the oldest sightings are dropped and counted, so the reader side never
// waits for the broker and memory stays bounded.
class SightingBuffer {
public:
    explicit SightingBuffer(qsizetype limit) : m_limit(limit) {}

    void push(TagBatch batch);
    // Puts batches that were handed out but not acknowledged back in front, oldest first.
    void restore(std::vector<TagBatch> batches);
    bool isEmpty() const { return m_batches.empty(); }
    TagBatch takeFirst();

    qsizetype sightings() const { return m_sightings; }
    qsizetype limit() const { return m_limit; }
    // Sightings dropped since the last call.
    quint64 takeDropped();
    quint64 pendingDropped() const { return m_dropped; }
    quint64 droppedTotal() const { return m_droppedTotal; }

private:
    void trim();

    qsizetype m_limit;
    std::deque<TagBatch> m_batches;
    qsizetype m_sightings = 0;
    quint64 m_dropped = 0;
    quint64 m_droppedTotal = 0;
};

}  // namespace tagbench::cli
