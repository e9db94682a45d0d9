#pragma once

#include <QtGlobal>
#include <optional>

namespace tagbench::ui {

// The rhythm of the locate pulse: a beat whenever a whole period has passed since the last one,
// lit for half the period but never longer than kLitMs. The period is read at every step, so a
// stronger signal quickens the very next beat instead of waiting out a slow one.
class PulseBeat {
public:
    static constexpr int kLitMs = 80;

    // Whether the pulse is lit at `nowMs`; no period means no pulse.
    bool step(qint64 nowMs, std::optional<int> periodMs);
    int beats() const { return m_beats; }

private:
    std::optional<qint64> m_lastBeatMs;
    qint64 m_litUntilMs = 0;
    int m_beats = 0;
};

}  // namespace tagbench::ui
