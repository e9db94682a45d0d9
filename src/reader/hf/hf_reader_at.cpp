/*
 * Drives an HF reader through text commands and keeps its mode, AFI, radio interface and tag types
 * in the settings. Commands go through execute(), which feeds their response lines to a rule and
 * judges the result when the command ends. Continuous inventory takes a second path: +CINV lines
 * arrive as events, collect in m_round and leave through publishRound() at the end of a round, at
 * the row cap or at the stop. That path asks the reader for no types, so its tags carry those
 * stored by the latest detectTagTypes().
 */
#include "reader/hf/hf_reader_at.h"

#include <QDateTime>
#include <exception>

#include "reader/decimal_parser.h"
#include "reader/exit_code_handler.h"
#include "reader/hf/hf_answer_parser.h"
#include "reader/hf/hf_at_commands.h"
#include "reader/hf/hf_command_words.h"
#include "reader/hf/hf_reader_log.h"
#include "rfid/enum_table.h"
#include "rfid/hf_reader_mode.h"

namespace tagbench::reader {

namespace {

const QString kIso15 = QStringLiteral("ISO15");
// These defaults stand in when an ISO15 reader does not answer the query, and replace the old
// values in any other mode.
const QString kDefaultSubcarrier = QStringLiteral("SINGLE");
constexpr int kDefaultModulation = 100;
constexpr int kDefaultAfi = 0;

}  // namespace

HfReaderAt::HfReaderAt(device::CommInterface* transport,
                       std::unique_ptr<HfAtReaderSettings> settings, QObject* parent)
    : HfReader(transport, std::move(settings), parent) {
    // Registered for good, not per run, so handleCinvUrc() itself has to ignore lines outside a
    // run.
    registerEvent({QStringLiteral("+CINV"), [this](const QString& line) { handleCinvUrc(line); }});
    // Heartbeats only need to be kept away from the pending command.
    registerEvent({QStringLiteral("+HBT"), [](const QString&) {}});
}

// The parameters are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<void> HfReaderAt::execute(HfCommand command, QString arguments, HfResponseRule rule) {
    // Shared by the line handler, which fills it, and the judge, which reads it at the end; either
    // closure keeps it alive.
    auto state = std::make_shared<HfResponseState>();
    QList<ParserResponse> responses;
    // Without a prefix no handler is set up, so the reader text stays empty and the exit code
    // alone decides.
    if (!command.prefix.isEmpty()) {
        responses.append({QString(command.prefix), [state, rule](const QString& line) {
                              if (rule.inspect) {
                                  rule.inspect(line, *state);
                              }
                              // A line with '<' never reaches accept, so the rules need not guard
                              // against reader messages such as "<NO TAGS FOUND>". Without an
                              // accept function each line ends up as reader text.
                              const bool wellFormed =
                                  rule.accept && !line.contains(u'<') && rule.accept(line);
                              if (!wellFormed) {
                                  state->readerText = line;
                              }
                          }});
    }
    const bool failOnReaderText = rule.failOnReaderText;
    // Named, not temporaries of the co_await expression: g++ 12 destroys such temporaries twice
    // when the awaited command fails, which released the response state twice.
    QString line = command.text + arguments;
    std::function<void(CmdExitCode)> judge = [state, failOnReaderText](CmdExitCode code) {
        handleHfExitCode(code, state->readerText, state->prepared);
        // Reached only if the exit code and the prepared error raised nothing; this is where a
        // command that ended in "OK" can still fail.
        if (failOnReaderText && !state->readerText.isEmpty()) {
            throw ReaderException(state->readerText);
        }
    };
    co_await runCommand(std::move(line), command.timeoutMs, std::move(responses), std::move(judge));
}

QCoro::Task<QString> HfReaderAt::request(HfCommand command, QString arguments) {
    auto answer = std::make_shared<QString>();
    HfResponseRule rule;
    // Each line replaces the one before, so the last one is returned. If none is accepted and the
    // command succeeds, the result is an empty string.
    rule.accept = [answer](const QString& line) {
        *answer = line;
        return true;
    };
    co_await execute(command, std::move(arguments), std::move(rule));
    co_return *answer;
}

QCoro::Task<HfInventoryResults> HfReaderAt::inventory() {
    // Types come first because the inventory lines carry only UIDs. If this command fails, the
    // inventory is not sent at all.
    const QHash<QString, rfid::TagType> types = co_await detectTagTypes();
    auto uids = std::make_shared<QStringList>();
    auto rejected = std::make_shared<RejectedLines>();
    HfResponseRule rule;
    rule.accept = [uids, rejected](const QString& line) {
        LineVerdict<QString> uid = parseInventoryUid(line);
        if (uid.isRejected()) {
            rejected->add(uid.rejection);
            // Counts as well-formed so that a bad UID does not become the reader text; it is
            // reported after the command instead.
            return true;
        }
        if (!uid.value) {
            return false;
        }
        uids->append(std::move(*uid.value));
        return true;
    };
    co_await execute(HfAtCommands::inventory, {}, std::move(rule));
    rejected->reportAnswer(lcHfReader, HfAtCommands::inventory.text);

    const QDateTime now = QDateTime::currentDateTime();
    HfInventoryResults rows;
    rows.reserve(uids->size());
    // Rows follow the order of the answer, and a UID listed twice gives two rows. A tag that
    // appeared only after the type detection is listed as unknown.
    for (const QString& uid : std::as_const(*uids)) {
        rows.append(std::make_shared<rfid::HfInventoryResult>(
            rfid::HfTag{uid, types.value(uid, rfid::TagType::unknown)}, now));
    }
    co_return rows;
}

QCoro::Task<QHash<QString, rfid::TagType>> HfReaderAt::detectTagTypes() {
    auto types = std::make_shared<QHash<QString, rfid::TagType>>();
    auto rejected = std::make_shared<RejectedLines>();
    HfResponseRule rule;
    rule.accept = [types, rejected](const QString& line) {
        const LineVerdict<HfTagTypeLine> verdict = parseTagTypeLine(line);
        if (verdict.isRejected()) {
            rejected->add(verdict.rejection);
            return true;
        }
        const std::optional<HfTagTypeLine>& entry = verdict.value;
        if (!entry) {
            return false;
        }
        // An unknown type is only worth a warning: the tag is still stored, so the caller learns
        // its UID.
        if (entry->type == rfid::TagType::unknown) {
            qCWarning(lcHfReader).noquote() << QStringLiteral("Could not detect tag type of tag ") +
                                                   entry->uid + QStringLiteral(": ") +
                                                   entry->typeText;
        }
        types->insert(entry->uid, entry->type);
        return true;
    };
    co_await execute(HfAtCommands::detectTagTypes, {}, std::move(rule));
    rejected->reportAnswer(lcHfReader, HfAtCommands::detectTagTypes.text);
    // Replaces the whole table, and only after success: a failed detection keeps the earlier
    // types, a successful one forgets tags no longer seen.
    settings().tagTypes = *types;
    co_return *types;
}

QCoro::Task<void> HfReaderAt::startContinuousInventory() {
    // Collecting from the moment the command leaves: the first lines may share a chunk with the
    // OK, and are handled before this resumes.
    m_round.start();
    std::exception_ptr failure;
    try {
        co_await execute(HfAtCommands::startContinuous);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Without this the round would stay running, and later +CINV lines would be collected for
        // a run that never began.
        m_round.abandon();
        std::rethrow_exception(failure);
    }
}

// The round the reader left unfinished is handed on before the run ends, while the caller still
// listens. A stop that fails leaves the run on: the reader may well go on sending.
QCoro::Task<void> HfReaderAt::stopContinuousInventory() {
    co_await execute(HfAtCommands::stopContinuous);
    // Stopping keeps the rows, so publishRound() can still take them. The check below avoids an
    // empty batch here.
    m_round.stop();
    if (!m_round.rows().isEmpty()) {
        publishRound();
    }
}

void HfReaderAt::handleCinvUrc(const QString& line) {
    if (!m_round.running()) {
        return;
    }
    // Has to come before the test for '<', or an end marker written in angle brackets would be
    // skipped and the round never closed. A finished round is published even when it has no tags.
    if (line.contains(QLatin1String("ROUND FINISHED"))) {
        m_roundRejected.reportRound(lcHfReader);
        publishRound();
        return;
    }
    if (line.contains(u'<')) {
        return;
    }
    // The UID is what follows the last ": "; a line without one names no tag.
    const qsizetype at = line.lastIndexOf(QLatin1String(": "));
    if (at < 0) {
        return;
    }
    // Skips the two characters of ": ", so "X: E004" yields "E004". A rejected UID is noted in
    // m_roundRejected until the round's end.
    std::optional<QString> uid =
        m_roundRejected.take(parseInventoryUid(QStringView(line).sliced(at + 2)));
    if (!uid) {
        return;
    }
    // The lookup must stay ahead of the next statement, which moves the UID away.
    const rfid::TagType type = settings().tagTypes.value(*uid, rfid::TagType::unknown);
    // At the cap the rows leave at once and the run goes on, with the next tag opening a new
    // batch.
    if (m_round.add(rfid::HfTag{std::move(*uid), type})) {
        publishRound();
    }
}

void HfReaderAt::publishRound() {
    const QDateTime now = QDateTime::currentDateTime();
    // Taking the rows empties the round before anything is published, so no tag is handed on
    // twice.
    QList<rfid::HfTag> tags = m_round.take();
    InventoryBatch batch;
    batch.reserve(tags.size());
    for (rfid::HfTag& tag : tags) {
        batch.append(std::make_shared<rfid::HfInventoryResult>(std::move(tag), now));
    }
    publishBatch(batch);
}

QCoro::Task<void> HfReaderAt::setMode(QString mode) {
    if (!rfid::fromProtocolWord<rfid::HfReaderMode>(mode)) {
        throw ReaderException(QStringLiteral("Unsupported mode: ") + mode);
    }
    // Throws if the reader refuses, which leaves the stored mode as it was.
    co_await execute(HfAtCommands::setMode, mode.toUpper());
    settings().mode = mode;
}

QCoro::Task<std::optional<QString>> HfReaderAt::getMode() {
    HfResponseRule rule;
    rule.accept = [this](const QString& line) {
        // Stored as soon as the line arrives. If no line comes, the mode known before decides the
        // branch below and is returned.
        settings().mode = line;
        return true;
    };
    co_await execute(HfAtCommands::getMode, {}, std::move(rule));

    if (settings().mode == kIso15) {
        bool afiFailed = false;
        // AFI and radio interface are queried in separate try blocks: the failure of one is logged
        // and replaced by defaults, and neither keeps the other from being read or the mode from
        // being returned.
        try {
            co_await getAfi();
        } catch (const std::exception& e) {
            qCWarning(lcHfReader).noquote() << "Failed to get afi" << e.what();
            afiFailed = true;
        }
        if (afiFailed) {
            settings().afi = kDefaultAfi;
        }
        bool radioFailed = false;
        try {
            co_await getRadioInterface();
        } catch (const std::exception& e) {
            qCWarning(lcHfReader).noquote() << "Failed to get radio interface" << e.what();
            radioFailed = true;
        }
        if (radioFailed) {
            settings().radioModulation = kDefaultModulation;
            settings().radioSubcarrier = kDefaultSubcarrier;
        }
    } else {
        resetIso15Settings();
    }
    // A copy: QCoro moves from whatever co_return names, and the settings keep the mode.
    co_return std::optional<QString>(settings().mode);
}

void HfReaderAt::resetIso15Settings() {
    settings().afi = kDefaultAfi;
    settings().radioModulation = kDefaultModulation;
    settings().radioSubcarrier = kDefaultSubcarrier;
}

QCoro::Task<std::optional<int>> HfReaderAt::getAfi() {
    auto rejected = std::make_shared<RejectedLines>();
    HfResponseRule rule;
    rule.accept = [this, rejected](const QString& line) {
        // The outer optional tells whether the line was accepted, the inner one is the AFI. So
        // "300" leaves the stored AFI alone, while "abc" clears it.
        if (const std::optional<std::optional<int>> afi = rejected->take(parseAfi(line))) {
            settings().afi = *afi;
        }
        return true;
    };
    co_await execute(HfAtCommands::getAfi, {}, std::move(rule));
    rejected->reportAnswer(lcHfReader, HfAtCommands::getAfi.text);
    co_return std::optional<int>(settings().afi);
}

QCoro::Task<void> HfReaderAt::setAfi(int afi) {
    if (!isByteValue(afi)) {
        throw ReaderException(QStringLiteral("Unsupported afi value: ") + QString::number(afi));
    }
    // Sent in hexadecimal although the reader's answer is read as decimal: 26 goes out as "1a", 5
    // as "05".
    co_await execute(HfAtCommands::setAfi, hexByteWord(afi));
    settings().afi = afi;
}

QCoro::Task<HfRadioInterface> HfReaderAt::getRadioInterface() {
    HfResponseRule rule;
    rule.accept = [this](const QString& line) {
        const std::optional<HfRadioInterface> radio = parseRadioInterface(line);
        if (!radio) {
            // Refusing the line makes it the reader text, and with failOnReaderText that fails the
            // query even after "OK".
            return false;
        }
        settings().radioSubcarrier = radio->subcarrier;
        settings().radioModulation = radio->modulation;
        return true;
    };
    rule.failOnReaderText = true;
    co_await execute(HfAtCommands::getRadioInterface, {}, std::move(rule));
    co_return HfRadioInterface{settings().radioModulation, settings().radioSubcarrier};
}

QCoro::Task<void> HfReaderAt::setRadioInterface(int modulation, QString subcarrier) {
    // The subcarrier goes first, the reverse of the parameter order: (100, "single") is sent as
    // "SINGLE,100". Neither value is checked here.
    co_await execute(HfAtCommands::setRadioInterface,
                     commandArguments(subcarrier.toUpper(), QString::number(modulation)));
    settings().radioModulation = modulation;
    settings().radioSubcarrier = subcarrier;
}

QCoro::Task<void> HfReaderAt::selectTag(rfid::HfTag tag) {
    co_await execute(HfAtCommands::selectTag, tag.uid);
}

QCoro::Task<void> HfReaderAt::deselectTag() {
    co_await execute(HfAtCommands::deselectTag);
}

QCoro::Task<void> HfReaderAt::playFeedback(int feedback) {
    // For a reader without a beeper this succeeds without sending anything.
    if (!settings().hasBeeper()) {
        co_return;
    }
    co_await execute(HfAtCommands::playFeedback, QString::number(feedback));
}

QCoro::Task<void> HfReaderAt::loadDeviceSettings() {
    // A failed mode query is logged and not passed on, so loading still completes with the
    // settings as they stand.
    try {
        co_await getMode();
    } catch (const std::exception& e) {
        qCWarning(lcHfReader).noquote() << "Failed to get mode" << e.what();
    }
}

}  // namespace tagbench::reader
