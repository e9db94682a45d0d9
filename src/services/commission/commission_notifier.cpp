/*
 * Drives a series of serials onto tags as a chain of coroutines on one object. run() opens the
 * journal, works out where to go on, and hands each remaining serial to commissionOne(), which
 * polls the reader until one suitable tag is seen and passes it to writeTag(). pause(), resume()
 * and stop() only change state that the polling loop looks at between inventories, so a write
 * under way is not cut off. The object may be destroyed while a coroutine is suspended, so members
 * are touched after a co_await only once the QPointer has been checked.
 */
#include "services/commission/commission_notifier.h"

#include <QPointer>
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "reader/uhf_reader.h"
#include "rfid/tagbench_error.h"
#include "services/commission/commission_journal.h"
#include "services/commission/epc_programming.h"

namespace tagbench::services {

namespace {

using Result = CommissionRecord::Result;

QString placeNextTag() {
    return QStringLiteral("Place the next tag");
}

QString tooManyTags(int count) {
    return QStringLiteral("%1 tags in the field: present one tag at a time").arg(count);
}

}  // namespace

CommissionNotifier::CommissionNotifier(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

CommissionNotifier::~CommissionNotifier() = default;

// The fallback is a steady clock, so changing the system time cannot stretch or shorten the wait
// or the rate.
qint64 CommissionNotifier::now() const {
    if (m_services.clock) {
        return m_services.clock();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Finished pauses plus the one still open: with 2000 ms stored, paused at 10000 and now at 10500,
// the answer is 2500.
qint64 CommissionNotifier::pausedMs() const {
    return m_pausedMs + (m_state == State::paused ? now() - m_pausedAtMs : 0);
}

// While idle the end time stands in for now, which freezes the value after a run. Started at 1000,
// now 61000, with 15000 paused gives 45000 ms.
qint64 CommissionNotifier::activeMs() const {
    const qint64 until = m_state == State::idle ? m_endedMs : now();
    return until - m_startedMs - pausedMs();
}

double CommissionNotifier::tagsPerMinute() const {
    const qint64 elapsed = activeMs();
    // 30 tags in 45000 ms give 30 * 60000 / 45000 = 40. With no time elapsed the answer is 0
    // rather than a division by zero.
    return elapsed > 0 ? m_written * 60000.0 / static_cast<double>(elapsed) : 0.0;
}

void CommissionNotifier::pause() {
    if (m_state == State::running) {
        m_pausedAtMs = now();
        m_state = State::paused;
        emit changed();
    }
}

void CommissionNotifier::resume() {
    if (m_state == State::paused) {
        // Must come before the state changes: pausedMs() adds the open pause only while the state
        // is still paused.
        m_pausedMs = pausedMs();
        m_state = State::running;
        emit changed();
    }
}

// Only a request: the state stays as it is until run() has unwound and sets it to idle.
void CommissionNotifier::stop() {
    if (m_state != State::idle) {
        m_stopRequested = true;
        emit changed();
    }
}

void CommissionNotifier::setStatus(const QString& status) {
    // Polling sets the same text again and again; listeners hear only of real changes.
    if (m_status != status) {
        m_status = status;
        emit changed();
    }
}

// Changes the caller's record when the journal refuses the row, so callers can return it as it is
// and end the series.
bool CommissionNotifier::append(CommissionJournal& journal, CommissionRecord& record) {
    try {
        journal.append(record);
        return true;
    } catch (const JournalError& error) {
        // Without its row on disk a serial could go to a second tag after a crash: the series
        // ends here.
        record.result = Result::failed;
        record.error = error.message();
        setStatus(error.message());
        return false;
    }
}

// Counters and last record are updated before the signals, so a slot that reads them sees this
// record included.
void CommissionNotifier::finish(const CommissionRecord& record) {
    ++m_done;
    m_last = record;
    emit recordDone(record);
    emit changed();
}

// The series and path are taken by value because they must live in the coroutine's frame:
// commissionOne() and writeTag() hold references to the series across suspensions. A call during a
// run, or with an unreadable journal, returns false and leaves the earlier run's counters alone.
QCoro::Task<bool> CommissionNotifier::run(CommissionSeries series, QString journalPath) {
    if (m_state != State::idle) {
        co_return false;
    }
    const QPointer<CommissionNotifier> self(this);
    std::unique_ptr<CommissionJournal> journal;
    try {
        journal = std::make_unique<CommissionJournal>(journalPath);
    } catch (const JournalError& error) {
        setStatus(error.message());
        co_return false;
    }
    m_state = State::running;
    m_stopRequested = false;
    m_done = 0;
    m_written = 0;
    m_total = static_cast<int>(series.serials.size());
    m_timings = {};
    m_last.reset();
    m_journalPath = journalPath;
    m_startedMs = now();
    m_endedMs = m_startedMs;
    m_pausedMs = 0;
    emit changed();

    // The series goes on after the last serial the journal holds; a "writing" row there means the
    // program ended during that write, and the tag in the field decides what became of it.
    int start = 0;
    // Looks for the last held serial, not the first gap. With serials 1 to 5 and rows for 1, 2 and
    // 4, start becomes 4, so 5 is next and 3 is never written.
    for (int i = 0; i < m_total; ++i) {
        if (journal->holds(series.serials[i])) {
            start = i + 1;
        }
    }
    std::optional<CommissionRecord> pending;
    if (start > 0) {
        const std::optional<CommissionRecord> last = journal->last(series.serials[start - 1]);
        // The serial at start - 1 was found by holds() above, so last has a value. Stepping back
        // by one makes the interrupted serial the first that the main loop handles.
        if (last->result == Result::writing) {
            pending = last;
            --start;
        }
    }
    bool allWritten = true;
    // Serials before the starting point are only reported, so that done() and recordDone cover the
    // whole series. They do not raise m_written, which keeps the rate to this run's tags.
    for (int i = 0; i < start; ++i) {
        CommissionRecord record;
        const std::optional<CommissionRecord> earlier = journal->last(series.serials[i]);
        // Written earlier is reported as skipped but still counts as success; the other two cases
        // make run() return false.
        if (earlier && earlier->result == Result::written) {
            record = *earlier;
            record.result = Result::skipped;
            record.error.clear();
        } else if (earlier) {
            record = *earlier;
            record.result = Result::failed;
            record.error = QStringLiteral("In an earlier run: ") + earlier->error;
            allWritten = false;
        } else {
            record.serial = series.serials[i];
            record.result = Result::skipped;
            record.error = QStringLiteral("Comes before the journal's last serial");
            allWritten = false;
        }
        finish(record);
    }

    bool completed = true;
    for (int i = start; i < m_total; ++i) {
        if (m_stopRequested) {
            completed = false;
            break;
        }
        // Only the first serial handled can be the interrupted one; later ones start without a
        // pending record.
        const bool resuming = pending.has_value() && i == start;
        const std::optional<CommissionRecord> interrupted =
            resuming ? pending : std::optional<CommissionRecord>();
        const Attempt attempt =
            co_await commissionOne(series, series.serials[i], *journal, interrupted);
        if (!self) {
            co_return false;
        }
        if (attempt.record.result == Result::written) {
            ++m_written;
        } else {
            // A failed tag does not end the series by itself: the next serial is tried, but run()
            // can no longer return true.
            allWritten = false;
        }
        finish(attempt.record);
        if (attempt.endsSeries) {
            completed = false;
            break;
        }
    }
    // Stopping during a pause arrives here with the state still paused. The open pause and the end
    // time must be stored before the state turns idle, because activeMs() then relies on both.
    m_pausedMs = pausedMs();
    m_endedMs = now();
    m_state = State::idle;
    m_stopRequested = false;
    setStatus(QStringLiteral("%1 of %2 written").arg(m_written).arg(m_total));
    // setStatus() is silent when the text is unchanged, so the return to idle is announced
    // separately.
    emit changed();
    co_return allWritten&& completed;
}

QCoro::Task<CommissionNotifier::Attempt> CommissionNotifier::commissionOne(
    const CommissionSeries& series, const QString& serial, CommissionJournal& journal,
    std::optional<CommissionRecord> pending) {
    const QPointer<CommissionNotifier> self(this);
    // Time spent paused does not count against the wait.
    const qint64 deadline = activeMs() + series.wait.count();
    // The answer for a stop, a missing reader or a timeout. None of these adds a journal row, so a
    // new run with the same journal takes this serial up again.
    Attempt ended;
    ended.record.serial = serial;
    ended.record.result = Result::failed;
    ended.endsSeries = true;
    for (;;) {
        while (m_state == State::paused && !m_stopRequested) {
            setStatus(QStringLiteral("Paused"));
            co_await QCoro::sleepFor(m_services.poll);
            if (!self) {
                co_return ended;
            }
        }
        if (m_stopRequested) {
            ended.record.error = QStringLiteral("Stopped");
            co_return ended;
        }
        // Fetched anew each round because the connector's reader may change; the shared pointer
        // keeps this one alive during the inventory.
        auto reader = std::dynamic_pointer_cast<reader::UhfReader>(m_services.reader());
        if (!reader) {
            ended.record.error = QStringLiteral("No UHF reader connected");
            setStatus(ended.record.error);
            co_return ended;
        }
        const qint64 started = now();
        // The failure is carried out of the handler as text, so that self can be checked before
        // the status is set. A failed inventory is retried until the deadline.
        QString problem;
        reader::UhfInventoryResults rows;
        try {
            rows = co_await reader->inventory();
        } catch (...) {
            problem = rfid::describeException(std::current_exception());
        }
        if (!self) {
            co_return ended;
        }
        m_timings.inventoryMs += now() - started;
        if (!problem.isEmpty()) {
            setStatus(problem);
        } else if (rows.isEmpty()) {
            setStatus(placeNextTag());
        } else if (rows.size() > 1) {
            setStatus(tooManyTags(static_cast<int>(rows.size())));
        } else {
            const Sighting tag{rows[0]->tag.epc, rows[0]->tag.tid};
            if (pending) {
                // TIDs decide when both sides have one. Otherwise the EPC must be the old one or
                // agree with the new one as far as the shorter goes: new 30AB12CD matches a tag
                // showing 30AB or 30AB12CD0000.
                const bool byTid = !pending->tid.isEmpty() && !tag.tid.isEmpty();
                // Between the EPC and the PC write the tag shows the new EPC cut to, or filled
                // up to, the old length.
                const bool sameTag = byTid ? tag.tid == pending->tid
                                           : tag.epc == pending->oldEpc ||
                                                 pending->epc.startsWith(tag.epc) ||
                                                 tag.epc.startsWith(pending->epc);
                CommissionRecord record = *pending;
                record.time = QDateTime::currentDateTime();
                if (sameTag && tag.epc == pending->epc) {
                    record.tid = tag.tid;
                    record.result = Result::written;
                    const bool noted = append(journal, record);
                    co_return Attempt{record, !noted};
                }
                // Another tag is in the field: the serial is closed as failed without writing, and
                // the series goes on. This tag stays free for the next serial.
                if (!sameTag) {
                    // It may be on a tag that is gone now: never again.
                    record.result = Result::failed;
                    record.error = QStringLiteral(
                        "Interrupted during the write, and the tag did not come back");
                    const bool noted = append(journal, record);
                    co_return Attempt{record, !noted};
                }
                // The same tag without the complete new EPC is written again with the same serial,
                // which starts with a fresh "writing" row.
                const Attempt again = co_await writeTag(series, serial, tag, journal);
                co_return again;
            }
            // Keeps a tag left lying after its write from taking the next serial as well. A tag
            // whose write failed is not known here, so the next serial may go to it.
            if (journal.commissioned(tag.tid, tag.epc)) {
                setStatus(placeNextTag());
            } else {
                const Attempt attempt = co_await writeTag(series, serial, tag, journal);
                co_return attempt;
            }
        }
        // Checked after the inventory, so even a wait of zero gets one look at the field. The last
        // status is added to say what stood in the way.
        if (activeMs() >= deadline) {
            ended.record.error = QStringLiteral("No single new tag within %1 s: %2")
                                     .arg(series.wait.count() / 1000)
                                     .arg(m_status);
            co_return ended;
        }
        co_await QCoro::sleepFor(m_services.poll);
        if (!self) {
            co_return ended;
        }
    }
}

// The order is fixed: "writing" row, tag, outcome row. If the first row is refused the tag is not
// touched, and if the second is refused the series ends although the tag may already carry the new
// EPC.
QCoro::Task<CommissionNotifier::Attempt> CommissionNotifier::writeTag(
    const CommissionSeries& series, const QString& serial, Sighting tag,
    CommissionJournal& journal) {
    const QPointer<CommissionNotifier> self(this);
    // makeSeries() has already encoded every serial, so a series built there does not throw here.
    const rfid::EncodedEpc encoded = series.encode(serial);
    CommissionRecord record;
    record.time = QDateTime::currentDateTime();
    record.serial = serial;
    record.tid = tag.tid;
    record.oldEpc = tag.epc;
    record.epc = encoded.hex;
    record.uri = encoded.uri;
    record.result = Result::writing;
    if (!append(journal, record)) {
        co_return Attempt{record, true};
    }
    setStatus(QStringLiteral("Writing %1").arg(encoded.uri));
    // Without a reader the preset problem text stands, and the outcome row below records the
    // serial as failed.
    auto reader = std::dynamic_pointer_cast<reader::UhfReader>(m_services.reader());
    QString problem = QStringLiteral("No UHF reader connected");
    if (reader) {
        // A copy: the notifier may go while the tag is written.
        const std::function<qint64()> clock = m_services.clock;
        const EpcProgram program{tag.epc, encoded.hex, series.accessPassword, series.lockEpc};
        const EpcProgramOutcome outcome = co_await programEpc(reader, program, clock);
        // The notifier is gone, so no outcome row is written. The journal keeps "writing", and the
        // next run settles it from the tag it sees.
        if (!self) {
            co_return Attempt{record, true};
        }
        m_timings.writeMs += outcome.writeMs;
        m_timings.verifyMs += outcome.verifyMs;
        problem = outcome.problem;
    }
    record.time = QDateTime::currentDateTime();
    record.result = problem.isEmpty() ? Result::written : Result::failed;
    record.error = problem;
    if (!append(journal, record)) {
        co_return Attempt{record, true};
    }
    if (problem.isEmpty()) {
        ++m_timings.tags;
    }
    setStatus(problem.isEmpty() ? QStringLiteral("Wrote %1").arg(encoded.uri) : problem);
    co_return Attempt{record, false};
}

}  // namespace tagbench::services
