#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "reader/reader.h"

namespace tagbench {

// Hands inventory rows on to be merged in slices of bounded size, one slice per frame, so that a
// huge batch (a reader's round over tens of thousands of tags arrives as one) is merged and drawn
// over many frames instead of holding up the window for one long pass. A batch that fits in one
// slice goes straight through when nothing waits; rows always leave in the order they came.
class MergePacer : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const InventoryBatch&)>;

    static constexpr qsizetype kSliceRows = 1000;
    static constexpr int kTickMs = 16;
    // A backlog is worked off within this many ticks at most, however long it grows.
    static constexpr qsizetype kMaxTicks = 128;

    explicit MergePacer(Sink sink, int tickMs = kTickMs, QObject* parent = nullptr);

    void push(const InventoryBatch& batch);
    // Drops every waiting row.
    void clear();
    qsizetype waiting() const { return m_waiting.size() - m_next; }
    bool isEmpty() const { return waiting() == 0; }

signals:
    // Nothing waits any more (the last slice was handed on, or the rows were dropped).
    void drained();

private:
    void tick();

    Sink m_sink;
    InventoryBatch m_waiting;
    qsizetype m_next = 0;
    // Grows with the backlog and stays until it is worked off.
    qsizetype m_sliceRows = kSliceRows;
    QTimer m_timer;
};

}  // namespace tagbench
