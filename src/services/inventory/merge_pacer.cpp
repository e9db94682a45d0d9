#include "services/inventory/merge_pacer.h"

#include <algorithm>
#include <utility>

namespace tagbench {

MergePacer::MergePacer(Sink sink, int tickMs, QObject* parent)
    : QObject(parent), m_sink(std::move(sink)) {
    m_timer.setInterval(tickMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, &MergePacer::tick);
}

void MergePacer::push(const InventoryBatch& batch) {
    if (batch.isEmpty()) {
        if (isEmpty()) {
            m_sink(batch);
        }
        return;
    }
    if (isEmpty() && batch.size() <= kSliceRows) {
        m_sink(batch);
        return;
    }
    m_waiting.append(batch);
    m_sliceRows = std::max(m_sliceRows, (waiting() + kMaxTicks - 1) / kMaxTicks);
    if (!m_timer.isActive()) {
        // The first slice at once, the next ones a frame apart.
        m_timer.start();
        tick();
    }
}

void MergePacer::clear() {
    const bool hadRows = !isEmpty();
    m_waiting.clear();
    m_next = 0;
    m_sliceRows = kSliceRows;
    m_timer.stop();
    if (hadRows) {
        emit drained();
    }
}

void MergePacer::tick() {
    const qsizetype size = std::min(waiting(), m_sliceRows);
    const InventoryBatch slice = m_waiting.mid(m_next, size);
    m_next += size;
    const bool last = isEmpty();
    if (last) {
        m_waiting.clear();
        m_next = 0;
        m_sliceRows = kSliceRows;
        m_timer.stop();
    }
    // The state is settled before the sink runs: it may push or clear in turn.
    if (!slice.isEmpty()) {
        m_sink(slice);
    }
    if (last) {
        emit drained();
    }
}

}  // namespace tagbench
