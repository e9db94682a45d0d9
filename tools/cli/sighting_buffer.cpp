/*
 * Queues batches and keeps a running total of their sightings, so the bound can be checked without
 * a walk over the queue. Whatever adds batches ends in trim(), which cuts from the front.
 */
#include "sighting_buffer.h"

namespace tagbench::cli {

qsizetype TagBatch::sightings() const {
    qsizetype total = 0;
    for (const TagEntry& tag : tags) {
        total += tag.count;
    }
    return total;
}

void SightingBuffer::push(TagBatch batch) {
    m_sightings += batch.sightings();
    m_batches.push_back(std::move(batch));
    trim();
}

void SightingBuffer::restore(std::vector<TagBatch> batches) {
    // Walked backwards because push_front reverses: batches 4, 5 go in as 5, then 4, and stand as
    // 4, 5 again.
    for (auto it = batches.rbegin(); it != batches.rend(); ++it) {
        m_sightings += it->sightings();
        m_batches.push_front(std::move(*it));
    }
    trim();
}

TagBatch SightingBuffer::takeFirst() {
    // The buffer must not be empty: front() has nothing to return then.
    TagBatch batch = std::move(m_batches.front());
    m_batches.pop_front();
    m_sightings -= batch.sightings();
    return batch;
}

quint64 SightingBuffer::takeDropped() {
    const quint64 dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

void SightingBuffer::trim() {
    while (m_sightings > m_limit && !m_batches.empty()) {
        TagBatch& oldest = m_batches.front();
        // Whole tags go, oldest first; a batch left empty goes too.
        std::size_t gone = 0;
        qsizetype freed = 0;
        // With a limit of 10, 12 sightings held and tags counting 1, 3 and 2, the first two go: 4
        // freed, 8 left.
        while (gone < oldest.tags.size() && m_sightings - freed > m_limit) {
            freed += oldest.tags[gone].count;
            ++gone;
        }
        oldest.tags.erase(oldest.tags.begin(), oldest.tags.begin() + qsizetype(gone));
        m_sightings -= freed;
        m_dropped += quint64(freed);
        m_droppedTotal += quint64(freed);
        const bool whole = oldest.tags.empty();
        // Told after the cut but before the pop, so the observer can still read the batch's order
        // and sequence.
        if (m_observer) {
            m_observer(oldest, whole);
        }
        if (whole) {
            m_batches.pop_front();
        }
    }
}

bool SightingBuffer::dropOldest() {
    if (m_batches.empty()) {
        return false;
    }
    TagBatch& oldest = m_batches.front();
    const qsizetype sightings = oldest.sightings();
    m_sightings -= sightings;
    m_dropped += quint64(sightings);
    m_droppedTotal += quint64(sightings);
    if (m_observer) {
        m_observer(oldest, true);
    }
    m_batches.pop_front();
    return true;
}

}  // namespace tagbench::cli
