#pragma once

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "replay_trace.h"

namespace tagbench::sim {

// A timer runs at most this long (a day); a longer wait is made of several.
inline constexpr int kLongestTimerSliceMs = 24 * 3600 * 1000;

// The timer interval for a line due in `seconds`: 0 for one due already, else the wait rounded up
// to the millisecond but no longer than kLongestTimerSliceMs, after which the wait is looked at
// again. So a line recorded any time later is sent then, where one interval would overflow a
// timer's milliseconds beyond 24.8 days.
inline int timerSliceMs(double seconds) {
    if (!(seconds > 0)) {
        return 0;
    }
    return static_cast<int>(std::ceil(std::min(seconds * 1000, double(kLongestTimerSliceMs))));
}

// The position in a recorded dialogue. One player serves every connection in turn, since the
// program opens one connection to identify the reader and the next to use it.
class ReplayPlayer {
public:
    ReplayPlayer(ReplayTrace trace, bool fast);

    // The step this command plays, or nullptr when the command departs from the trace (reported
    // on standard error with the expected line); the position stays where it was.
    const ReplayStep* take(const QByteArray& command);
    // The answer to a command of the identification that the trace does not hold next, from the
    // reader its header names: the reader's texts for ATI, ERROR for the wake-up probes of the
    // other family. Nothing for any other command, or without a reader in the header.
    std::optional<QList<QByteArray>> identification(const QByteArray& command) const;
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
