/*
 * Produces inventory output without round ends and answers that never finish.
 */
#include "hostile_streams.h"

namespace tagbench::sim {

void WithoutRoundEnds::produce(int budget, QByteArray& out) {
    QByteArray lines;
    m_inner->produce(budget, lines);
    // Splitting at LF leaves any CR on its line, so appending LF restores the original ending.
    for (const QByteArray& line : lines.split('\n')) {
        if (!line.isEmpty() && !line.contains("ROUND FINISHED")) {
            out.append(line).append('\n');
        }
    }
}

void EndlessAnswer::produce(int budget, QByteArray& out) {
    if (m_lines.isEmpty()) {
        return;
    }
    for (int i = 0; i < budget; ++i) {
        // m_next survives between calls, so the next budget continues where this one stopped.
        out.append(m_lines[m_next]).append("\r\n");
        m_next = (m_next + 1) % m_lines.size();
    }
}

}  // namespace tagbench::sim
