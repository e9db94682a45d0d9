/*
 * Drives the AT family of UHF readers: single inventories, continuous runs and the inventory
 * switches. Operations go through execute, which pairs a command with a line handler and judges
 * the exit code together with the text the handler kept. Each inventory first asks for the
 * switches, because they decide how a tag line is parsed. Single inventories gather rows in local
 * lists, while continuous runs receive event lines through handlers registered in the constructor.
 * Those handlers share m_round, m_roundRejected and m_activeInvSettings, and publish each round as
 * a batch.
 */
#include "reader/uhf/uhf_reader_at.h"

#include <exception>

#include "reader/exit_code_handler.h"
#include "reader/uhf/uhf_reader_log.h"
#include "reader/uhf/uhf_tag_line_parser.h"

namespace tagbench::reader {

namespace {

// Continuous and multiplexed event lines carry the tag after the last ": ".
QStringView lastPiece(const QString& line) {
    // Searches from the end, so "a: b: c" gives "c"; the 2 skips the separator itself. The result
    // is a view into the line and must not outlive it.
    const qsizetype separator = line.lastIndexOf(QLatin1String(": "));
    return separator < 0 ? QStringView(line) : QStringView(line).sliced(separator + 2);
}

}  // namespace

UhfReaderAt::UhfReaderAt(device::CommInterface* transport,
                         std::unique_ptr<UhfAtReaderSettings> settings, QObject* parent)
    : UhfReader(transport, std::move(settings), parent) {
    // Heartbeats only prove the link is alive; nobody watches them.
    registerEvent({QStringLiteral("+HBT"), [](const QString&) {}});
    // "+CINVR" must come before "+CINV", which would otherwise take report lines too.
    registerEvent(
        {QStringLiteral("+CINVR"), [this](const QString& line) { handleCinvReportUrc(line); }});
    registerEvent({QStringLiteral("+CINV"), [this](const QString& line) { handleCinvUrc(line); }});
    // Multiplexed events have the same form as plain ones here, so both prefixes share a handler.
    registerEvent({QStringLiteral("+CMINV"), [this](const QString& line) { handleCinvUrc(line); }});
}

// The judge reads readerText through a reference once the answer is complete, so it sees what the
// line handler stored there. The string must therefore live until this task has finished; the
// callers here keep it in their own frame and await the task at once.
QCoro::Task<void> UhfReaderAt::execute(UhfAtCommand command, QString arguments, LineHandler handler,
                                       const QString& readerText, ErrorWrapping wrapping) {
    QList<ParserResponse> responses;
    // A command without a prefix has nothing to match answer lines by, so its handler is dropped
    // and only the exit code counts.
    if (handler && !command.prefix.isEmpty()) {
        responses.append({command.prefix, std::move(handler)});
    }
    co_await runCommand(
        command.text + arguments, command.timeoutMs, std::move(responses),
        [&readerText](CmdExitCode code) { handleUhfExitCode(code, readerText); }, wrapping);
}

QCoro::Task<void> UhfReaderAt::query(UhfAtCommand command, LineHandler handler) {
    const QString noReaderText;
    co_await execute(command, {}, std::move(handler), noReaderText);
}

// Each matching line overwrites readerText, so the judge sees the last one the reader sent.
QCoro::Task<void> UhfReaderAt::set(UhfAtCommand command, QString arguments,
                                   ErrorWrapping wrapping) {
    QString readerText;
    co_await execute(
        command, std::move(arguments), [&readerText](const QString& line) { readerText = line; },
        readerText, wrapping);
}

// ---- Inventory switches ----

QCoro::Task<rfid::UhfInvSettings> UhfReaderAt::getInventorySettings() {
    QString readerText;
    co_await execute(
        UhfAtCommands::getInventorySettings, {},
        [this, &readerText](const QString& line) {
            const QList<QStringView> fields = QStringView(line).split(u',');
            // Three fields are enough. A shorter line is kept as text for the judge and the error
            // message.
            if (fields.size() < 3) {
                readerText = line;
                return;
            }
            // Only a field that is exactly "1" counts as on, and a missing one is off: "1,0,1"
            // gives on, off, on, off.
            const auto on = [&fields](int i) { return i < fields.size() && fields[i] == u"1"; };
            settings().inventorySettings = rfid::UhfInvSettings{on(0), on(1), on(2), on(3)};
        },
        readerText);
    if (!settings().inventorySettings) {
        throw ReaderException(QStringLiteral("Failed to retrieve settings from line ") +
                              readerText);
    }
    co_return *settings().inventorySettings;
}

QCoro::Task<void> UhfReaderAt::setInventorySettings(rfid::UhfInvSettings switches) {
    co_await set(UhfAtCommands::setInventorySettings, switches.toProtocolString());
    // Reached only if the reader accepted the command, since set throws otherwise. A refused
    // change thus leaves the parsing of continuous lines as it was.
    m_activeInvSettings = switches;
}

QCoro::Task<void> UhfReaderAt::readActiveInvSettings() {
    m_activeInvSettings = co_await getInventorySettings();
}

// ---- Inventories ----

namespace {

// Every inventory of the family: how one round runs and, where there is one, the continuous form.
struct AtInventory {
    // A null start or stop marks an inventory without a continuous form; take is called without a
    // null check and must be set.
    InventoryMode mode;
    QCoro::Task<UhfInventoryResults> (UhfReaderAt::*take)();
    QCoro::Task<void> (UhfReaderAt::*start)();
    QCoro::Task<void> (UhfReaderAt::*stop)();
};

constexpr AtInventory atInventories[] = {
    {InventoryMode::plain, &UhfReaderAt::inventory, &UhfReaderAt::startContinuousInventory,
     &UhfReaderAt::stopContinuousInventory},
    {InventoryMode::mux, &UhfReaderAt::muxInventory, &UhfReaderAt::startContinuousMuxInventory,
     &UhfReaderAt::stopContinuousMuxInventory},
    {InventoryMode::report, &UhfReaderAt::inventoryReport, nullptr, nullptr},
};

// The pointer refers to the static table and stays valid; null means the mode has no entry.
const AtInventory* atInventory(InventoryMode mode) {
    for (const AtInventory& kind : atInventories) {
        if (kind.mode == mode) {
            return &kind;
        }
    }
    return nullptr;
}

}  // namespace

bool UhfReaderAt::offers(ReaderFeature feature) const {
    return feature == ReaderFeature::outputs || feature == ReaderFeature::inputs ||
           UhfReader::offers(feature);
}

bool UhfReaderAt::offersInventory(InventoryMode mode) const {
    return atInventory(mode) != nullptr;
}

QCoro::Task<InventoryBatch> UhfReaderAt::takeInventory(InventoryMode mode) {
    const AtInventory* kind = atInventory(mode);
    if (!kind) {
        return Reader::takeInventory(mode);
    }
    // The family's task is moved into asBatch, whose frame keeps it until the rows are converted.
    return asBatch((this->*kind->take)());
}

QCoro::Task<void> UhfReaderAt::startInventory(InventoryMode mode) {
    const AtInventory* kind = atInventory(mode);
    // Both cases end in the base class's refusal: a mode missing from the table, and one such as
    // report that can only be run once.
    if (!kind || !kind->start) {
        return Reader::startInventory(mode);
    }
    return (this->*kind->start)();
}

QCoro::Task<void> UhfReaderAt::stopInventory(InventoryMode mode) {
    const AtInventory* kind = atInventory(mode);
    if (!kind || !kind->stop) {
        return Reader::stopInventory(mode);
    }
    return (this->*kind->stop)();
}

QCoro::Task<UhfInventoryResults> UhfReaderAt::inventory() {
    co_await readActiveInvSettings();
    // A copy, so that a change to m_activeInvSettings while the answer is awaited cannot alter how
    // its remaining lines are parsed.
    const rfid::UhfInvSettings switches = *m_activeInvSettings;
    QList<rfid::UhfTag> tags;
    RejectedLines rejected;
    co_await query(UhfAtCommands::inventory, [&tags, &switches, &rejected](const QString& line) {
        // Lines with "<" are passed over before parsing, so they do not count as rejected.
        if (line.contains(u'<')) {
            return;
        }
        if (auto tag = rejected.take(parseUhfTag(line, switches))) {
            tags.append(std::move(*tag));
        }
    });
    rejected.reportAnswer(lcUhfReader, UhfAtCommands::inventory.text);
    // The rows of one answer share a single time and the antenna currently set in the record,
    // since the tag lines are not read for either.
    const QDateTime now = QDateTime::currentDateTime();
    const int antenna = settings().inventoryAntenna;
    UhfInventoryResults results;
    results.reserve(tags.size());
    for (rfid::UhfTag& tag : tags) {
        results.append(std::make_shared<rfid::UhfInventoryResult>(std::move(tag), antenna, now));
    }
    co_return results;
}

// A tag's antenna is known only when its cycle ends, so tags wait in cycle until then. If two tags
// are followed by an end line naming antenna 2, both become rows with antenna 2.
QCoro::Task<UhfInventoryResults> UhfReaderAt::muxInventory() {
    co_await readActiveInvSettings();
    const rfid::UhfInvSettings switches = *m_activeInvSettings;
    QList<rfid::UhfTag> cycle;
    UhfInventoryResults results;
    RejectedLines rejected;
    const int antennas = settings().modelAntennas();
    co_await query(UhfAtCommands::muxInventory, [&cycle, &results, &switches, &rejected,
                                                 &antennas](const QString& line) {
        if (isCycleEnd(line)) {
            // An antenna that cannot be read becomes 0, and the tags of the cycle are still
            // returned.
            const int antenna = rejected.take(parseAntenna(line, antennas)).value_or(0);
            const QDateTime now = QDateTime::currentDateTime();
            for (rfid::UhfTag& tag : cycle) {
                results.append(
                    std::make_shared<rfid::UhfInventoryResult>(std::move(tag), antenna, now));
            }
            // The tags were moved from, so leaving them here would add hollow rows to the next
            // cycle.
            cycle.clear();
        } else if (!line.contains(u'<')) {
            if (auto tag = rejected.take(parseUhfTag(line, switches))) {
                cycle.append(std::move(*tag));
            }
        }
    });
    rejected.reportAnswer(lcUhfReader, UhfAtCommands::muxInventory.text);
    co_return results;
}

QCoro::Task<UhfInventoryResults> UhfReaderAt::inventoryReport() {
    co_await readActiveInvSettings();
    const rfid::UhfInvSettings switches = *m_activeInvSettings;
    UhfInventoryResults results;
    RejectedLines rejected;
    const int antennas = settings().modelAntennas();
    co_await query(UhfAtCommands::inventoryReport, [this, &results, &switches, &rejected,
                                                    &antennas](const QString& line) {
        // Each report line names its own antenna, so a row is complete at once and needs no cycle
        // end.
        if (auto row = rejected.take(parseInventoryReport(line, switches, antennas))) {
            results.append(std::make_shared<rfid::UhfInventoryResult>(std::move(row->tag),
                                                                      row->antenna, m_clock.now()));
        }
    });
    rejected.reportAnswer(lcUhfReader, UhfAtCommands::inventoryReport.text);
    co_return results;
}

QCoro::Task<void> UhfReaderAt::startContinuous(UhfAtCommand command, ErrorWrapping wrapping) {
    // Comes before the round starts, so a failure here leaves no round to undo, and the event
    // handlers have switches to parse with.
    co_await readActiveInvSettings();
    // Collecting from the moment the command leaves: the first lines may share a chunk with the
    // OK, and are handled before this resumes.
    m_round.start();
    const QString noReaderText;
    std::exception_ptr failure;
    try {
        co_await execute(command, {}, {}, noReaderText, wrapping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The round was started before the command was sent, so a failed start has to take that
        // back before the error goes on to the caller.
        m_round.abandon();
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> UhfReaderAt::startContinuousInventory() {
    return startContinuous(UhfAtCommands::startContinuous, ErrorWrapping::foreignOnly);
}

// Callers of the multiplexed start only tell success from failure, so every error arrives as a
// plain ReaderException.
QCoro::Task<void> UhfReaderAt::startContinuousMuxInventory() {
    return startContinuous(UhfAtCommands::startContinuousMux, ErrorWrapping::all);
}

QCoro::Task<void> UhfReaderAt::stopContinuousInventory() {
    return stopContinuous();
}

// The same stop command ends plain and multiplexed runs.
QCoro::Task<void> UhfReaderAt::stopContinuousMuxInventory() {
    return stopContinuous();
}

// The round the reader left unfinished is handed on before the run ends, while the caller still
// listens. A stop that fails leaves the run on: the reader may well go on sending.
QCoro::Task<void> UhfReaderAt::stopContinuous() {
    co_await set(UhfAtCommands::stopContinuous, {});
    m_round.stop();
    // Unlike a cycle end, a stop publishes nothing when no rows are left over.
    if (!m_round.rows().isEmpty()) {
        publishRound();
    }
}

// ---- Continuous lines ----

void UhfReaderAt::handleCinvUrc(const QString& line) {
    // Event lines can arrive when no run is active; without a running round and known switches
    // they are dropped.
    if (!m_round.running() || !m_activeInvSettings) {
        return;
    }
    if (isCycleEnd(line)) {
        const int antenna =
            m_roundRejected.take(parseAntenna(line, settings().modelAntennas())).value_or(0);
        // Follows the antenna parsing, so that an unreadable antenna is counted in the round it
        // belongs to.
        m_roundRejected.reportRound(lcUhfReader);
        for (const auto& row : m_round.rows()) {
            row->lastAntenna = antenna;
        }
        // Runs even when the round has no rows, so receivers also get a batch for a cycle that
        // found no tag.
        publishRound();
        return;
    }
    if (line.contains(u'<')) {
        return;
    }
    if (auto tag = m_roundRejected.take(parseUhfTag(lastPiece(line), *m_activeInvSettings))) {
        // The row starts with antenna 0, which the cycle end replaces if the row is still in the
        // round by then.
        collect(std::make_shared<rfid::UhfInventoryResult>(std::move(*tag), 0, m_clock.now()));
    }
}

void UhfReaderAt::handleCinvReportUrc(const QString& line) {
    // Report rows bring their own antenna, so this handler needs no cycle end and skips lines with
    // "<" altogether.
    if (!m_round.running() || !m_activeInvSettings || line.contains(u'<')) {
        return;
    }
    if (auto row = m_roundRejected.take(parseInventoryReport(lastPiece(line), *m_activeInvSettings,
                                                             settings().modelAntennas()))) {
        collect(std::make_shared<rfid::UhfInventoryResult>(std::move(row->tag), row->antenna,
                                                           m_clock.now()));
    }
}

// A round at the cap goes on as it stands; its rows keep the antenna they have (0 for plain
// lines), since only a round end names one.
void UhfReaderAt::collect(std::shared_ptr<rfid::UhfInventoryResult> row) {
    if (m_round.add(std::move(row))) {
        publishRound();
    }
}

void UhfReaderAt::publishRound() {
    // Rows are taken out before the signal is emitted, so a directly connected receiver runs when
    // the round has already been handed over. The batch shares the row objects instead of copying
    // them, which is why antennas are filled in before this call.
    const UhfInventoryResults rows = m_round.take();
    publishBatch(InventoryBatch(rows.cbegin(), rows.cend()));
}

}  // namespace tagbench::reader
