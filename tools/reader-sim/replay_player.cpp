/*
 * Keeps one position, m_next, in the recorded steps and hands them out in order. identification()
 * is to be asked before take(): it steps aside when the trace holds the command next, and it
 * leaves the position alone.
 */
#include "replay_player.h"

#include <cstdio>
#include <utility>

namespace tagbench::sim {

ReplayPlayer::ReplayPlayer(ReplayTrace trace, bool fast)
    : m_trace(std::move(trace)), m_fast(fast) {}

const ReplayStep* ReplayPlayer::take(const QByteArray& command) {
    if (m_next < m_trace.steps.size() && m_trace.steps.at(m_next).matches(command)) {
        // The pointer leads into m_trace, whose steps do not change after construction, so it
        // stays valid as long as the player does.
        return &m_trace.steps.at(m_next++);
    }
    const QByteArray expected =
        m_next < m_trace.steps.size()
            ? "expected \"" + m_trace.steps.at(m_next).command + "\" (trace line " +
                  QByteArray::number(m_trace.steps.at(m_next).fileLine) + ")"
            : QByteArray("the trace has ended");
    // m_next counts from 0, so a mismatch at the first step is reported as command 1.
    const QByteArray report = "Replay departs from the trace at command " +
                              QByteArray::number(m_next + 1) + ": received \"" + command + "\", " +
                              expected + '\n';
    std::fputs(report.constData(), stderr);
    std::fflush(stderr);
    return nullptr;
}

std::optional<QList<QByteArray>> ReplayPlayer::identification(const QByteArray& command) const {
    static const QList<QByteArray> kProbes{"WAK 5E70", "WAK", "BRK 9977", "BRK"};
    const bool next = m_next < m_trace.steps.size() && m_trace.steps.at(m_next).matches(command);
    if (!m_trace.reader || next) {
        return std::nullopt;
    }
    if (kProbes.contains(command)) {
        return QList<QByteArray>{"ERROR"};
    }
    if (command != "ATI") {
        return std::nullopt;
    }
    const ReplayReader& reader = *m_trace.reader;
    QList<QByteArray> answer{"+SW: " + reader.firmwareName + ' ' + reader.firmwareVersion,
                             "+HW: " + reader.hardwareName + ' ' + reader.hardwareVersion};
    if (!reader.serialNumber.isEmpty()) {
        answer.append("+SERIAL: " + reader.serialNumber);
    }
    answer.append("OK");
    return answer;
}

QList<TimedLine> ReplayPlayer::takePrologue() {
    // exchange() sets the flag and returns its old value, so only the first call gets past this
    // test.
    if (std::exchange(m_prologueTaken, true)) {
        return {};
    }
    return m_trace.prologue;
}

}  // namespace tagbench::sim
