#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "reader/reader.h"
#include "services/commission/commission_record.h"
#include "services/commission/commission_series.h"

namespace tagbench::reader {
class UhfReader;
}  // namespace tagbench::reader

namespace tagbench::services {

class CommissionJournal;

// Commissioning a series: for each serial, an inventory must show exactly one tag that this
// series has not written yet; its EPC is written, read back and compared, and the access
// password and EPC lock follow where asked. Every serial goes to one tag at most: its journal row
// is on disk before the write and its outcome before the next serial, and a series started again
// with the same journal goes on after the journal's last serial and never writes one the journal
// holds. Nothing here throws; failures are records or the status line.
class CommissionNotifier : public QObject {
    Q_OBJECT
public:
    enum class State { idle, running, paused };

    struct Services {
        // The connector's current reader, or nullptr.
        std::function<std::shared_ptr<reader::Reader>()> reader;
        // Milliseconds of a monotonic clock; a steady clock when not given.
        std::function<qint64()> clock;
        // Between two inventories that found no single new tag.
        std::chrono::milliseconds poll{100};
    };

    // Milliseconds spent per kind of step, over the tags written.
    struct Timings {
        qint64 inventoryMs = 0;
        qint64 writeMs = 0;
        qint64 verifyMs = 0;
        int tags = 0;
    };

    explicit CommissionNotifier(Services services, QObject* parent = nullptr);
    ~CommissionNotifier() override;

    // Runs the series to its end, or until stop() or a wait for a single tag runs out. True when
    // every serial is written, now or in an earlier run of the same journal.
    QCoro::Task<bool> run(CommissionSeries series, QString journalPath);
    // Pausing holds the series before its next inventory, after the tag in hand; the time paused
    // counts neither against the wait for a tag nor in the tags per minute.
    void pause();
    void resume();
    // Ends the series before its next inventory, also while paused.
    void stop();

    State state() const { return m_state; }
    // Serials dealt with, of all.
    int done() const { return m_done; }
    int total() const { return m_total; }
    int written() const { return m_written; }
    // Tags written per minute of this run, not counting pauses; kept once the run has ended.
    double tagsPerMinute() const;
    const QString& status() const { return m_status; }
    const std::optional<CommissionRecord>& lastRecord() const { return m_last; }
    const QString& journalPath() const { return m_journalPath; }
    const Timings& timings() const { return m_timings; }

signals:
    void changed();
    // One per serial, in order, also for those an earlier run dealt with.
    void recordDone(const tagbench::services::CommissionRecord& record);

private:
    struct Attempt {
        CommissionRecord record;
        // Waiting ran out or the series cannot go on: no later serial is tried.
        bool endsSeries = false;
    };
    struct Sighting {
        QString epc;
        QString tid;
    };

    QCoro::Task<Attempt> commissionOne(const CommissionSeries& series, const QString& serial,
                                       CommissionJournal& journal,
                                       std::optional<CommissionRecord> pending);
    QCoro::Task<Attempt> writeTag(const CommissionSeries& series, const QString& serial,
                                  Sighting tag, CommissionJournal& journal);
    // Appends the row; false (the record failed, the status set) when the journal refused it.
    bool append(CommissionJournal& journal, CommissionRecord& record);
    void finish(const CommissionRecord& record);
    void setStatus(const QString& status);
    qint64 now() const;
    // Of this run: time spent paused, and time since its start (until its end) less the pauses.
    qint64 pausedMs() const;
    qint64 activeMs() const;

    Services m_services;
    State m_state = State::idle;
    bool m_stopRequested = false;
    int m_done = 0;
    int m_total = 0;
    int m_written = 0;
    qint64 m_startedMs = 0;
    qint64 m_endedMs = 0;
    qint64 m_pausedMs = 0;
    qint64 m_pausedAtMs = 0;
    QString m_status;
    std::optional<CommissionRecord> m_last;
    QString m_journalPath;
    Timings m_timings;
};

}  // namespace tagbench::services
