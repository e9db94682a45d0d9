/*
 * Runs a log rewrite on request and folds requests made meanwhile into one more run. request()
 * sets m_pending and starts drain() unless it is running; drain() loops until nothing is pending
 * or stop() was called, then emits idle, which settled() waits for.
 */
#include "services/csv/csv_log_writer.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "rfid/detached_task.h"

namespace tagbench::services {

CsvLogWriter::Pacing CsvLogWriter::eventLoopPacing() {
    return {
        [] { return std::chrono::steady_clock::now().time_since_epoch(); },
        [](std::chrono::nanoseconds pause) -> QCoro::Task<void> {
            // The cast rounds down: a pause under 1 ms becomes 0.
            co_await QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(pause));
        }};
}

CsvLogWriter::CsvLogWriter(Rewrite rewrite, Pacing pacing)
    : m_rewrite(std::move(rewrite)), m_pacing(std::move(pacing)) {}

void CsvLogWriter::request() {
    if (m_stopped) {
        return;
    }
    m_pending = true;
    if (!m_running) {
        // Set before the start: a QCoro task runs at once up to its first suspension, and drain()
        // clears this flag at its end.
        m_running = true;
        // The running rewrite keeps this writer alive even after the log is stopped.
        rfid::startDetached(drain(shared_from_this()), QStringLiteral("CSV log rewrite"));
    }
}

void CsvLogWriter::stop() {
    m_stopped = true;
    m_pending = false;
}

QCoro::Task<void> CsvLogWriter::settled() {
    if (m_running) {
        co_await qCoro(this, &CsvLogWriter::idle);
    }
}

QCoro::Task<void> CsvLogWriter::drain(std::shared_ptr<CsvLogWriter> self) {
    while (self->m_pending && !self->m_stopped) {
        // Cleared before the rewrite, so a request arriving during it earns another round.
        self->m_pending = false;
        const std::chrono::nanoseconds started = self->m_pacing.now();
        try {
            co_await self->m_rewrite();
        } catch (...) {
            // A rewrite reports its own failures; one that escapes must not end the logging.
            qCWarning(rfid::lcAsync).noquote()
                << "CSV log rewrite failed:" << rfid::describeException(std::current_exception());
        }
        const std::chrono::nanoseconds cost = self->m_pacing.now() - started;
        const bool another = self->m_pending && !self->m_stopped;
        if (another) {
            // m_running stays true through the pause, so a request here starts no second drain().
            co_await self->m_pacing.pause(cost);
        }
    }
    self->m_running = false;
    emit self->idle();
}

}  // namespace tagbench::services
