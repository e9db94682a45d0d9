#pragma once

#include <QByteArray>
#include <QList>

#include "replay_trace.h"

namespace tagbench::sim {

// The position in a recorded dialogue. One player serves every connection in turn, since the
// program opens one connection to identify the reader and the next to use it.
class ReplayPlayer {
public:
    ReplayPlayer(ReplayTrace trace, bool fast);

    // The step this command plays, or nullptr when the command departs from the trace (reported
    // on standard error with the expected line); the position stays where it was.
    const ReplayStep* take(const QByteArray& command);
    // The lines sent before the first command: given once, to the first connection.
    QList<TimedLine> takePrologue();
    bool fast() const { return m_fast; }
    bool finished() const { return m_next >= m_trace.steps.size(); }

private:
    ReplayTrace m_trace;
    bool m_fast;
    qsizetype m_next = 0;
    bool m_prologueTaken = false;
};

}  // namespace tagbench::sim
