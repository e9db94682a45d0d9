#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

#include "family.h"
#include "replay_trace.h"

namespace tagbench::sim {

class ReaderContext;
class ReplayPlayer;

// Plays the reader's side of a recorded dialogue on one connection: each command is answered
// with the lines recorded after it, and what the reader sent on its own follows at the recorded
// offsets (at once when the replay is fast). A command that departs from the trace is answered
// ERROR. Lines still waiting when the next command arrives are sent before its answer, so the
// program sees everything the trace holds, in its order.
class ReplayFamily final : public Family {
public:
    ReplayFamily(ReaderContext& context, ReplayPlayer& player);

    void handleLine(const QByteArray& line, Reply& reply) override;
    QByteArray heartbeatLine() const override { return "+HBT"; }

private:
    void schedule(const QList<TimedLine>& lines);
    void sendDue(bool all);

    ReaderContext& m_context;
    ReplayPlayer& m_player;
    QList<TimedLine> m_waiting;
    qsizetype m_next = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

}  // namespace tagbench::sim
