#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace tagbench::services {

// Keeps one log file in step with the table without ever running two rewrites of it at once.
// Every rewrite carries the whole table, so intermediate ones may be skipped: a request while a
// rewrite runs is remembered once, and that single waiting rewrite starts when the running one
// ends and writes the table as it is at that moment. Rewrites are paced by their own cost: the
// waiting one starts after a pause as long as the one before took, so a table so large that its
// text takes a second to build is rewritten every two seconds, not back to back, and the window
// keeps at least half of its time.
class CsvLogWriter : public QObject, public std::enable_shared_from_this<CsvLogWriter> {
    Q_OBJECT
public:
    // Writes the table as it is when called; reports its own failures and never throws.
    using Rewrite = std::function<QCoro::Task<void>()>;

    // The clock that measures a rewrite's cost and the pause that follows it; the tests give their
    // own, the program the event loop's.
    struct Pacing {
        std::function<std::chrono::nanoseconds()> now;
        std::function<QCoro::Task<void>(std::chrono::nanoseconds)> pause;
    };
    static Pacing eventLoopPacing();

    explicit CsvLogWriter(Rewrite rewrite, Pacing pacing = eventLoopPacing());

    // Starts a rewrite, or remembers one if a rewrite is running. Returns without waiting.
    void request();
    // No further rewrite starts; one already running ends normally.
    void stop();
    bool isBusy() const { return m_running; }
    // Ends once no rewrite runs or waits.
    QCoro::Task<void> settled();

signals:
    void idle();

private:
    static QCoro::Task<void> drain(std::shared_ptr<CsvLogWriter> self);

    Rewrite m_rewrite;
    Pacing m_pacing;
    bool m_running = false;
    bool m_pending = false;
    bool m_stopped = false;
};

}  // namespace tagbench::services
