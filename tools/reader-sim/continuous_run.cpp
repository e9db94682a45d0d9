#include "continuous_run.h"

#include <algorithm>

#include "line_writer.h"

namespace tagbench::sim {

namespace {

constexpr int kTickMs = 10;
// Beyond this much unsent output the client is not keeping up; like a reader with a full
// buffer, the run drops sightings instead of queueing them without bound.
constexpr qint64 kMaxBacklog = 1 << 20;

}  // namespace

ContinuousRun::ContinuousRun(int rate, LineWriter& writer, QObject* parent)
    : QObject(parent), m_rate(rate), m_writer(writer) {
    m_timer.setInterval(kTickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ContinuousRun::tick);
    m_clock.start();
}

void ContinuousRun::start(std::unique_ptr<StreamSource> source, int startDelayMs) {
    m_source = std::move(source);
    m_startUs = m_clock.nsecsElapsed() / 1000 + qint64{startDelayMs} * 1000;
    m_emitted = 0;
    m_timer.start();
}

void ContinuousRun::stop() {
    m_timer.stop();
    m_source.reset();
}

void ContinuousRun::tick() {
    const qint64 elapsedUs = m_clock.nsecsElapsed() / 1000 - m_startUs;
    if (elapsedUs < 0 || !m_source) {
        return;
    }
    qint64 due = elapsedUs * m_rate / 1000000 - m_emitted;
    if (due <= 0) {
        return;
    }
    // After a stall, catch up by at most a quarter second's worth.
    const qint64 maxBurst = std::max<qint64>(1, m_rate / 4);
    if (due > maxBurst) {
        m_emitted += due - maxBurst;
        due = maxBurst;
    }
    m_emitted += due;
    if (m_writer.backlog() > kMaxBacklog) {
        return;
    }
    QByteArray out;
    m_source->produce(static_cast<int>(due), out);
    m_writer.sendBlock(out);
}

}  // namespace tagbench::sim
