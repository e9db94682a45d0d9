#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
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
    // Empty for this run; a batch kept on disk by an earlier run keeps that run's id.
    QString runId;
    // Place in the order of arrival, across runs when a spool keeps them: what is sent again
    // after a loss goes in this order.
    quint64 order = 0;
    // Members of the message between its time and its tags (",\"interval\":3,..."), as JSON.
    std::string frame;
    // An events message rather than tags: its one entry holds the whole message and stands for
    // one sighting in the bound.
    bool event = false;

    qsizetype sightings() const;
};

// The tag batches of one reader that the broker has not yet acknowledged, bounded by a number of
// sightings: beyond it the oldest sightings are dropped and counted, so the reader side never
// waits for the broker and memory stays bounded.
class SightingBuffer {
public:
    // Told about every batch the bound shortens: `whole` when it is gone altogether.
    using TrimObserver = std::function<void(const TagBatch& batch, bool whole)>;

    explicit SightingBuffer(qsizetype limit) : m_limit(limit) {}
    void observeTrims(TrimObserver observer) { m_observer = std::move(observer); }
    // Drops the oldest batch as if the bound had been passed (a spool that is full).
    bool dropOldest();

    void push(TagBatch batch);
    // Puts batches that were handed out but not acknowledged back in front, oldest first.
    void restore(std::vector<TagBatch> batches);
    bool isEmpty() const { return m_batches.empty(); }
    const std::deque<TagBatch>& batches() const { return m_batches; }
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
    TrimObserver m_observer;
    std::deque<TagBatch> m_batches;
    qsizetype m_sightings = 0;
    quint64 m_dropped = 0;
    quint64 m_droppedTotal = 0;
};

}  // namespace tagbench::cli
