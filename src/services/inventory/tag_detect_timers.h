#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>

namespace tagbench::services {

// One time-out per started entry, each firing `expired()` once, in the order started, after the
// same delay. A single timer serves them all: a stream of tens of thousands of batches a second
// would otherwise hold as many live timers, and Qt's timer list grows slower with each one.
class TagDetectTimers final : public QObject {
    Q_OBJECT
public:
    explicit TagDetectTimers(int delayMs, QObject* parent = nullptr);

    void start();
    qsizetype pending() const { return qsizetype(m_due.size()); }

signals:
    void expired();

private:
    void fire();
    void arm();

    int m_delayMs;
    QElapsedTimer m_clock;
    std::deque<qint64> m_due;
    QTimer m_timer;
};

}  // namespace tagbench::services
