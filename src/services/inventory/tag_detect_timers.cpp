/*
 * Queues deadlines and serves them with one single-shot timer, armed for the front entry. The
 * delay is the same for all, so appending keeps the queue sorted.
 */
#include "services/inventory/tag_detect_timers.h"

#include <QPointer>
#include <algorithm>

namespace tagbench::services {

TagDetectTimers::TagDetectTimers(int delayMs, QObject* parent)
    : QObject(parent), m_delayMs(delayMs) {
    m_clock.start();
    // A child, so that it is found among the object's own.
    m_timer.setParent(this);
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, &TagDetectTimers::fire);
}

void TagDetectTimers::start() {
    m_due.push_back(m_clock.elapsed() + m_delayMs);
    if (!m_timer.isActive()) {
        arm();
    }
}

void TagDetectTimers::fire() {
    // A slot connected to expired() may delete this object, so the guard is checked before the
    // queue is touched again.
    const QPointer<TagDetectTimers> self(this);
    const qint64 now = m_clock.elapsed();
    while (!m_due.empty() && m_due.front() <= now) {
        m_due.pop_front();
        emit expired();
        if (!self) {
            return;
        }
    }
    if (!m_due.empty()) {
        arm();
    }
}

void TagDetectTimers::arm() {
    // A deadline already past would give a negative interval, hence the floor of 0.
    m_timer.start(int(std::max<qint64>(0, m_due.front() - m_clock.elapsed())));
}

}  // namespace tagbench::services
