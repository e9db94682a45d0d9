/*
 * Turns the steps of a ReplayPlayer into replies and timed lines for one connection. A command is
 * tried as an identification first, then as the next step of the trace. The step's followers go to
 * schedule(), whose single-shot timer brings sendDue() back until none is left. m_next marks the
 * first unsent line of m_waiting.
 */
#include "replay_family.h"

#include "reader_context.h"
#include "replay_player.h"

namespace tagbench::sim {

ReplayFamily::ReplayFamily(ReaderContext& context, ReplayPlayer& player)
    : m_context(context), m_player(player) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { sendDue(false); });
    schedule(m_player.takePrologue());
}

void ReplayFamily::handleLine(const QByteArray& line, Reply& reply) {
    // schedule() replaces m_waiting, so lines not flushed here would be lost.
    sendDue(true);
    if (std::optional<QList<QByteArray>> answer = m_player.identification(line)) {
        reply.lines = *answer;
        return;
    }
    const ReplayStep* step = m_player.take(line);
    if (step == nullptr) {
        reply.add("ERROR");
        return;
    }
    reply.lines = step->answer;
    if (m_player.fast()) {
        for (const TimedLine& follower : step->followers) {
            reply.add(follower.line);
        }
        return;
    }
    // Restarts m_clock now, which fits the offsets, as they count from the command.
    schedule(step->followers);
}

void ReplayFamily::schedule(const QList<TimedLine>& lines) {
    m_waiting = lines;
    m_next = 0;
    m_clock.start();
    if (m_player.fast()) {
        for (TimedLine& line : m_waiting) {
            line.offset = 0;
        }
    }
    if (!m_waiting.isEmpty()) {
        m_timer.start(0);
    }
}

void ReplayFamily::sendDue(bool all) {
    m_timer.stop();
    const double now = static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
    QList<QByteArray> due;
    while (m_next < m_waiting.size() && (all || m_waiting.at(m_next).offset <= now)) {
        due.append(m_waiting.at(m_next++).line);
    }
    if (!due.isEmpty()) {
        m_context.sendUnsolicited(due);
    }
    if (m_next < m_waiting.size()) {
        const double wait = m_waiting.at(m_next).offset - now;
        // The wait is rounded up and capped; a firing before the line is due sends nothing and
        // starts the next slice.
        m_timer.start(timerSliceMs(wait));
    } else {
        m_waiting.clear();
        m_next = 0;
    }
}

}  // namespace tagbench::sim
