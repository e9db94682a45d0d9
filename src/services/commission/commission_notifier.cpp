#include "services/commission/commission_notifier.h"

#include <QPointer>
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "reader/reader_exceptions.h"
#include "reader/uhf_reader.h"
#include "rfid/hex_string.h"
#include "rfid/membank.h"
#include "rfid/tagbench_error.h"
#include "services/commission/commission_journal.h"

namespace tagbench::services {

namespace {

using Result = CommissionRecord::Result;

const QString kFactoryAccessPassword = QStringLiteral("00000000");
constexpr int kHexPerWord = 4;
// The length bits are the top five of the PC word.
constexpr unsigned kLengthShift = 11;
constexpr unsigned kBelowLength = 0x07FF;

QString placeNextTag() {
    return QStringLiteral("Place the next tag");
}

QString tooManyTags(int count) {
    return QStringLiteral("%1 tags in the field: present one tag at a time").arg(count);
}

// The one tag a command addressed; anything else is an error text.
QString singleResult(const QList<rfid::UhfRwResult>& results, const QString& what) {
    if (results.size() != 1) {
        return QStringLiteral("%1 reached %2 tags, not one").arg(what).arg(results.size());
    }
    if (!results[0].ok) {
        return QStringLiteral("%1 failed on tag %2").arg(what, results[0].epc);
    }
    return QString();
}

}  // namespace

CommissionNotifier::CommissionNotifier(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

CommissionNotifier::~CommissionNotifier() = default;

qint64 CommissionNotifier::now() const {
    if (m_services.clock) {
        return m_services.clock();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CommissionNotifier::tagsPerMinute() const {
    const qint64 elapsed = now() - m_startedMs;
    if (m_state == State::idle && m_timings.tags == 0) {
        return 0.0;
    }
    return elapsed > 0 ? m_written * 60000.0 / static_cast<double>(elapsed) : 0.0;
}

void CommissionNotifier::pause() {
    if (m_state == State::running) {
        m_state = State::paused;
        emit changed();
    }
}

void CommissionNotifier::resume() {
    if (m_state == State::paused) {
        m_state = State::running;
        emit changed();
    }
}

void CommissionNotifier::stop() {
    if (m_state != State::idle) {
        m_stopRequested = true;
        emit changed();
    }
}

void CommissionNotifier::setStatus(const QString& status) {
    if (m_status != status) {
        m_status = status;
        emit changed();
    }
}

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

void CommissionNotifier::finish(const CommissionRecord& record) {
    ++m_done;
    m_last = record;
    emit recordDone(record);
    emit changed();
}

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
    emit changed();

    // The series goes on after the last serial the journal holds; a "writing" row there means the
    // program ended during that write, and the tag in the field decides what became of it.
    int start = 0;
    for (int i = 0; i < m_total; ++i) {
        if (journal->holds(series.serials[i])) {
            start = i + 1;
        }
    }
    std::optional<CommissionRecord> pending;
    if (start > 0) {
        const std::optional<CommissionRecord> last = journal->last(series.serials[start - 1]);
        if (last->result == Result::writing) {
            pending = last;
            --start;
        }
    }
    bool allWritten = true;
    for (int i = 0; i < start; ++i) {
        CommissionRecord record;
        const std::optional<CommissionRecord> earlier = journal->last(series.serials[i]);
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
            allWritten = false;
        }
        finish(attempt.record);
        if (attempt.endsSeries) {
            completed = false;
            break;
        }
    }
    m_state = State::idle;
    m_stopRequested = false;
    setStatus(QStringLiteral("%1 of %2 written").arg(m_written).arg(m_total));
    emit changed();
    co_return allWritten&& completed;
}

QCoro::Task<CommissionNotifier::Attempt> CommissionNotifier::commissionOne(
    const CommissionSeries& series, const QString& serial, CommissionJournal& journal,
    std::optional<CommissionRecord> pending) {
    const QPointer<CommissionNotifier> self(this);
    const qint64 deadline = now() + series.wait.count();
    Attempt ended;
    ended.record.serial = serial;
    ended.record.result = Result::failed;
    ended.endsSeries = true;
    for (;;) {
        while (m_state == State::paused && !m_stopRequested) {
            co_await QCoro::sleepFor(m_services.poll);
            if (!self) {
                co_return ended;
            }
        }
        if (m_stopRequested) {
            ended.record.error = QStringLiteral("Stopped");
            co_return ended;
        }
        auto reader = std::dynamic_pointer_cast<reader::UhfReader>(m_services.reader());
        if (!reader) {
            ended.record.error = QStringLiteral("No UHF reader connected");
            setStatus(ended.record.error);
            co_return ended;
        }
        const qint64 started = now();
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
                if (!sameTag) {
                    // It may be on a tag that is gone now: never again.
                    record.result = Result::failed;
                    record.error = QStringLiteral(
                        "Interrupted during the write, and the tag did not come back");
                    const bool noted = append(journal, record);
                    co_return Attempt{record, !noted};
                }
                const Attempt again = co_await writeTag(series, serial, tag, journal);
                co_return again;
            }
            if (journal.commissioned(tag.tid, tag.epc)) {
                setStatus(placeNextTag());
            } else {
                const Attempt attempt = co_await writeTag(series, serial, tag, journal);
                co_return attempt;
            }
        }
        if (now() >= deadline) {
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

QCoro::Task<CommissionNotifier::Attempt> CommissionNotifier::writeTag(
    const CommissionSeries& series, const QString& serial, Sighting tag,
    CommissionJournal& journal) {
    const QPointer<CommissionNotifier> self(this);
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
    auto reader = std::dynamic_pointer_cast<reader::UhfReader>(m_services.reader());
    QString problem = QStringLiteral("No UHF reader connected");
    if (reader) {
        const qint64 writeStart = now();
        problem = co_await writeEpc(reader, tag.epc, encoded.hex);
        if (!self) {
            co_return Attempt{record, true};
        }
        const qint64 verifyStart = now();
        m_timings.writeMs += verifyStart - writeStart;
        if (problem.isEmpty()) {
            problem = co_await verify(reader, encoded.hex);
            if (!self) {
                co_return Attempt{record, true};
            }
        }
        const bool secureIt = problem.isEmpty() && !series.accessPassword.isEmpty();
        if (secureIt) {
            problem = co_await secure(reader, encoded.hex, series.accessPassword, series.lockEpc);
            if (!self) {
                co_return Attempt{record, true};
            }
        }
        m_timings.verifyMs += now() - verifyStart;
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

QCoro::Task<QString> CommissionNotifier::writeEpc(std::shared_ptr<reader::UhfReader> reader,
                                                  QString oldEpc, QString epc) {
    const int oldWords = static_cast<int>(oldEpc.size()) / kHexPerWord;
    const int words = static_cast<int>(epc.size()) / kHexPerWord;
    try {
        unsigned pc = 0;
        if (oldWords != words) {
            const QList<rfid::UhfRwResult> read = co_await reader->readPcWord(oldEpc);
            QString problem = singleResult(read, QStringLiteral("Reading the PC word"));
            if (problem.isEmpty() && read[0].data.size() != 2) {
                problem = QStringLiteral("The PC word read back has %1 bytes, not 2")
                              .arg(read[0].data.size());
            }
            if (!problem.isEmpty()) {
                co_return problem;
            }
            pc = (static_cast<unsigned char>(read[0].data[0]) << 8) |
                 static_cast<unsigned char>(read[0].data[1]);
        }
        const QList<rfid::UhfRwResult> written =
            co_await reader->write(rfid::protocolWord(rfid::Membank::epc), 0, epc, oldEpc);
        const QString problem = singleResult(written, QStringLiteral("Writing the EPC"));
        if (!problem.isEmpty() || oldWords == words) {
            co_return problem;
        }
        // Until the length bits change, the tag shows the new EPC cut to, or filled up to, its
        // old length; the shorter of the two addresses it either way.
        const QString mask = epc.left(qMin(oldWords, words) * kHexPerWord);
        const unsigned newPc = (pc & kBelowLength) | (static_cast<unsigned>(words) << kLengthShift);
        const QString pcHex = QStringLiteral("%1").arg(newPc, 4, 16, QLatin1Char('0')).toUpper();
        const QList<rfid::UhfRwResult> lengthSet = co_await reader->writePcWord(pcHex, mask);
        co_return singleResult(lengthSet, QStringLiteral("Writing the PC word"));
    } catch (...) {
        co_return rfid::describeException(std::current_exception());
    }
}

QCoro::Task<QString> CommissionNotifier::verify(std::shared_ptr<reader::UhfReader> reader,
                                                QString epc) {
    const int bytes = static_cast<int>(epc.size()) / 2;
    try {
        const QList<rfid::UhfRwResult> read =
            co_await reader->read(rfid::protocolWord(rfid::Membank::epc), 0, bytes, epc);
        QString problem = singleResult(read, QStringLiteral("Reading back"));
        if (!problem.isEmpty()) {
            co_return problem;
        }
        // The tag answers under the new EPC of the new length, and its memory holds it.
        const QString data = rfid::toHexString(read[0].data);
        if (read[0].epc.toUpper() != epc || data != epc) {
            co_return QStringLiteral("Read back %1 as %2, not %3").arg(read[0].epc, data, epc);
        }
        co_return QString();
    } catch (...) {
        co_return rfid::describeException(std::current_exception());
    }
}

QCoro::Task<QString> CommissionNotifier::secure(std::shared_ptr<reader::UhfReader> reader,
                                                QString epc, QString password, bool lockEpc) {
    try {
        co_await reader->setPassword(rfid::protocolWord(rfid::Membank::lock),
                                     kFactoryAccessPassword, password, epc);
        if (lockEpc) {
            co_await reader->lockMembank(rfid::protocolWord(rfid::Membank::epc), password, epc);
        }
        co_return QString();
    } catch (...) {
        co_return rfid::describeException(std::current_exception());
    }
}

}  // namespace tagbench::services
