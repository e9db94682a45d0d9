/*
 * Decides from the caller's clock whether the lamp is lit, starting a beat when one is due; the
 * times passed in must not run backwards.
 */
#include "ui/locate/pulse_beat.h"

#include <algorithm>

namespace tagbench::ui {

bool PulseBeat::step(qint64 nowMs, std::optional<int> periodMs) {
    if (!periodMs || *periodMs <= 0) {
        // Forgetting the last beat makes the first reading after a gap flash at once.
        m_lastBeatMs.reset();
        m_litUntilMs = 0;
        return false;
    }
    if (!m_lastBeatMs || nowMs - *m_lastBeatMs >= *periodMs) {
        m_lastBeatMs = nowMs;
        // A period of 100 ms gives 50 ms of light, 1000 ms gives 80.
        m_litUntilMs = nowMs + std::min(kLitMs, *periodMs / 2);
        ++m_beats;
    }
    return nowMs < m_litUntilMs;
}

}  // namespace tagbench::ui
