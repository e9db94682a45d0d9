/*
 * Turns the reader's device settings into AT commands and back, with the settings record as the
 * place where both directions meet. A getter runs its query, lets a line handler parse what
 * arrives and then answers from the record or from what the handler collected. A setter sends its
 * values and updates the record after the awaited command has returned, so a throw leaves the old
 * values in place. The power query also sets antennaCount, which later power and mux settings are
 * checked against. loadDeviceSettings runs many of the getters in a row after a connect and then
 * hands over to the base class.
 */
#include <array>

#include "reader/decimal_parser.h"
#include "reader/exit_code_handler.h"
#include "reader/uhf/uhf_reader_at.h"
#include "reader/uhf/uhf_reader_log.h"
#include "reader/uhf/uhf_tag_line_parser.h"
#include "rfid/enum_table.h"

namespace tagbench::reader {

namespace {

// Builds the list form of a command argument: {20, 27} becomes "20,27", and an empty list becomes
// an empty string.
QString joined(const QList<int>& values) {
    QStringList texts;
    texts.reserve(values.size());
    for (const int value : values) {
        texts.append(QString::number(value));
    }
    return texts.join(u',');
}

QString bit(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Every field that reads as a decimal number, in order; the others are skipped.
QList<int> numbersIn(const QString& line) {
    // Skipped fields leave no gap, so "1,x,3" gives {1, 3} and positions in the result can differ
    // from those in the line.
    QList<int> numbers;
    for (const QStringView field : QStringView(line).split(u',')) {
        if (const auto number = parseDecimal(field)) {
            numbers.append(*number);
        }
    }
    return numbers;
}

// Counts fields as split() yields them: "20,21" has two and an empty line has one. Unreadable
// fields count too, so a limit is judged by what the reader reported and not by what could be
// parsed.
qsizetype fieldCount(const QString& line) {
    return line.count(u',') + 1;
}

// An answer that reports more of something than the model has is refused as a whole: nothing of
// it is stored, and the query fails with this text once the command has ended.
QString tooMany(qsizetype reported, const char* what, int most) {
    return QStringLiteral("The reader reported %1 %2; its model has at most %3")
        .arg(reported)
        .arg(QLatin1String(what))
        .arg(most);
}

// Line handlers run while the command is still in progress, so they note a refusal instead of
// throwing. The getter calls this after its co_await, where the exception goes straight to the
// getter's own caller.
void raiseRefusal(const std::optional<QString>& refusal) {
    if (refusal) {
        throw ReaderException(*refusal);
    }
}

const QLatin1String kBadQ("Q not a number from 0 to 15");

// "[0, 1, 2]" as the Q checks name the accepted values.
QString listText(const QList<int>& values) {
    QStringList texts;
    for (const int value : values) {
        texts.append(QString::number(value));
    }
    return u'[' + texts.join(QLatin1String(", ")) + u']';
}

// Turns a record field that is still empty into an error naming the setting. The record outlives a
// single query, so a query that brought no usable line answers with the value stored earlier, if
// there is one.
template <typename T>
T required(const std::optional<T>& value, const char* what) {
    if (!value) {
        throw ReaderException(QStringLiteral("The reader did not report its ") +
                              QLatin1String(what));
    }
    return *value;
}

}  // namespace

// ---- Output power ----

QCoro::Task<QList<int>> UhfReaderAt::getOutputPower() {
    // The handler writes to this through a reference; it lives in the coroutine frame and so stays
    // valid while the query is suspended.
    std::optional<QString> refusal;
    co_await query(UhfAtCommands::getOutputPower, [this, &refusal](const QString& line) {
        const int antennas = settings().modelAntennas();
        // Checked before anything is parsed: five values from a model with four antennas leave
        // both the stored power list and antennaCount untouched.
        if (fieldCount(line) > antennas) {
            refusal = tooMany(fieldCount(line), "power values", antennas);
            return;
        }
        const QList<QStringView> fields = QStringView(line).split(u',');
        QList<int> power;
        power.reserve(fields.size());
        for (const QStringView field : fields) {
            // An unreadable field keeps its place and takes the minimum power, so the later values
            // stay with their antennas. With a minimum of 5, "20,x,30" becomes {20, 5, 30}.
            power.append(parseDecimal(field).value_or(settings().minPower()));
        }
        // The number of reported values becomes the antenna count that setOutputPower and
        // setMuxAntenna check their arguments against.
        settings().antennaCount = int(fields.size());
        settings().outputPower = power;
    });
    raiseRefusal(refusal);
    co_return required(settings().outputPower, "output power");
}

QCoro::Task<void> UhfReaderAt::setOutputPower(QList<int> values) {
    // The limit is the count learned from the reader, which can be below the model's maximum. A
    // shorter list passes.
    if (values.size() > settings().antennaCount) {
        throw ReaderException(
            QStringLiteral("Too many power values received. Must be at most %1 values")
                .arg(settings().antennaCount));
    }
    // The reader would take an unsupported level or answer with a text of its own; the operator
    // learns more from the model's limits.
    const int minPower = settings().minPower();
    const int maxPower = settings().maxPower();
    // The whole list is checked before the command is sent, so one bad value stops all of them:
    // with limits of 5 and 27, {20, 28} sends nothing.
    for (const int value : values) {
        if (value < minPower || value > maxPower) {
            throw ReaderException(QStringLiteral("Power value must be between %1 and %2")
                                      .arg(minPower)
                                      .arg(maxPower));
        }
    }
    co_await set(UhfAtCommands::setOutputPower, joined(values));
    settings().outputPower = values;
}

// ---- Region ----

QCoro::Task<rfid::UhfReaderRegion> UhfReaderAt::getRegion() {
    // The handler only keeps the text, and the last line wins. It is judged after the command has
    // ended, so an unknown region never reaches the record.
    std::optional<QString> text;
    co_await query(UhfAtCommands::getRegion, [&text](const QString& line) { text = line; });
    const auto region = text ? rfid::fromProtocolWord<rfid::UhfReaderRegion>(*text) : std::nullopt;
    // Covers two cases: no line arrived, which the message shows as "null", or the word is not in
    // the region table, which the message quotes.
    if (!region) {
        throw ReaderException(QStringLiteral("Received unsupported region: ") +
                              text.value_or(QStringLiteral("null")));
    }
    // The record keeps the protocol word, the form setRegion stores as well, while the caller gets
    // the enum value.
    settings().region = *text;
    co_return *region;
}

QCoro::Task<void> UhfReaderAt::setRegion(QString region) {
    // Uses the same word table as getRegion, so a region that can be set is also one that can be
    // read back.
    if (!rfid::fromProtocolWord<rfid::UhfReaderRegion>(region)) {
        throw ReaderException(QStringLiteral("Unsupported region: ") + region);
    }
    co_await set(UhfAtCommands::setRegion, region);
    settings().region = region;
}

// ---- Q ----

QCoro::Task<int> UhfReaderAt::getQ() {
    RejectedLines rejected;
    co_await query(UhfAtCommands::getQ, [this, &rejected](const QString& line) {
        const QList<QStringView> fields = QStringView(line).split(u',');
        // A line without exactly three fields is passed over without a rejection and leaves the
        // record as it was.
        if (fields.size() != 3) {
            return;
        }
        std::array<std::optional<int>, 3> values;
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = parseDecimal(fields[qsizetype(i)]);
            // One value outside the accepted list drops the whole line, because the record is
            // written only after the loop. If 0 to 15 are accepted, "4,0,16" stores nothing, not
            // even the 4. A field that is no number passes this check as an empty optional and
            // clears the matching value in the record.
            if (values[i] && !settings().possibleQValues.contains(*values[i])) {
                rejected.add(kBadQ);
                return;
            }
        }
        settings().qStart = values[0];
        settings().qMin = values[1];
        settings().qMax = values[2];
    });
    // Rejected lines do not fail the query. They are reported here, and the answer then comes from
    // the Q value already in the record.
    rejected.reportAnswer(lcUhfReader, UhfAtCommands::getQ.text);
    co_return required(settings().qStart, "Q value");
}

QCoro::Task<void> UhfReaderAt::setQ(int qStart, int qMin, int qMax) {
    const QList<int>& possible = settings().possibleQValues;
    // Pairs each value with its own message, so the loop names the first one that fails, in the
    // order start, min, max.
    const struct {
        int value;
        const char* message;
    } checks[] = {
        {qStart, "Q value must be one of "},
        {qMin, "Q min must be one of "},
        {qMax, "Q max must be one of "},
    };
    for (const auto& check : checks) {
        if (!possible.contains(check.value)) {
            throw ReaderException(QLatin1String(check.message) + listText(possible));
        }
    }
    // Equal limits pass; a minimum of 4 with a maximum of 4 is accepted.
    if (qMax < qMin) {
        throw ReaderException(QStringLiteral("Q min greater than Q max"));
    }
    co_await set(UhfAtCommands::setQ, QStringLiteral("%1,%2,%3").arg(qStart).arg(qMin).arg(qMax));
    settings().qStart = qStart;
    settings().qMin = qMin;
    settings().qMax = qMax;
}

// ---- Antennas ----

QCoro::Task<int> UhfReaderAt::getInvAntenna() {
    RejectedLines rejected;
    co_await query(UhfAtCommands::getInvAntenna, [this, &rejected](const QString& line) {
        const auto antenna = parseDecimal(line);
        // A line that is no number is skipped silently, while a number out of range is recorded as
        // rejected below.
        if (!antenna) {
            return;
        }
        // Antennas are numbered from 1: for a model with four, both 0 and 5 are rejected and the
        // stored antenna stays.
        if (*antenna < 1 || *antenna > settings().modelAntennas()) {
            rejected.add(kBadAntennaReason);
            return;
        }
        settings().inventoryAntenna = *antenna;
    });
    rejected.reportAnswer(lcUhfReader, UhfAtCommands::getInvAntenna.text);
    // This field is a plain int, so there is no "did not report" error here: without a usable line
    // the caller gets the antenna already in the record.
    co_return settings().inventoryAntenna;
}

QCoro::Task<void> UhfReaderAt::setInvAntenna(int antenna) {
    co_await set(UhfAtCommands::setInvAntenna, QString::number(antenna));
    settings().inventoryAntenna = antenna;
}

QCoro::Task<QList<int>> UhfReaderAt::getMuxAntenna() {
    RejectedLines rejected;
    co_await query(UhfAtCommands::getMuxAntenna, [this, &rejected](const QString& line) {
        // Antennas the model does not have are skipped like fields that are no numbers.
        const int antennas = settings().modelAntennas();
        // The size is taken before and after the removal, and the difference is the number of
        // rejections. With four antennas, "1,2,9,2" is read as four numbers and shrinks to {1, 2,
        // 2}, which adds one rejection. Order and repeats are kept, since the list is a sequence
        // and not a set.
        QList<int> sequence = numbersIn(line);
        const qsizetype read = sequence.size();
        sequence.removeIf([antennas](int antenna) { return antenna < 1 || antenna > antennas; });
        for (qsizetype i = sequence.size(); i < read; ++i) {
            rejected.add(kBadAntennaReason);
        }
        // Stored even when nothing is left, so a line without a usable antenna empties the
        // sequence.
        settings().muxAntenna = sequence;
    });
    rejected.reportAnswer(lcUhfReader, UhfAtCommands::getMuxAntenna.text);
    // A copy: QCoro moves a non-const lvalue out of a co_return, which would empty the record.
    co_return QList<int>(settings().muxAntenna);
}

QCoro::Task<void> UhfReaderAt::setMuxAntenna(QList<int> antennas) {
    // This is the count reported with the power values, not the model's maximum that getMuxAntenna
    // filters by. Repeated antennas pass the check.
    const int count = settings().antennaCount;
    for (const int antenna : antennas) {
        if (antenna < 1 || antenna > count) {
            throw ReaderException(QStringLiteral("Mux value not in antenna range"));
        }
    }
    co_await set(UhfAtCommands::setMuxAntenna, joined(antennas));
    settings().muxAntenna = antennas;
}

QCoro::Task<QList<int>> UhfReaderAt::getMultiplexer() {
    std::optional<QString> refusal;
    co_await query(UhfAtCommands::getMultiplexer, [this, &refusal](const QString& line) {
        // One size per antenna port.
        const int ports = settings().modelAntennas();
        // The check counts all fields, including those numbersIn would skip, so unreadable fields
        // cannot hide a surplus.
        if (fieldCount(line) > ports) {
            refusal = tooMany(fieldCount(line), "multiplexer ports", ports);
            return;
        }
        settings().multiplexer = numbersIn(line);
    });
    raiseRefusal(refusal);
    co_return required(settings().multiplexer, "multiplexer");
}

QCoro::Task<void> UhfReaderAt::setMultiplexer(QList<int> sizes) {
    co_await set(UhfAtCommands::setMultiplexer, joined(sizes));
    settings().multiplexer = sizes;
}

// ---- Session and RF mode ----

QCoro::Task<QString> UhfReaderAt::getSession() {
    // The line is stored as it came, without a check against known sessions; if several arrive,
    // the last one stands.
    co_await query(UhfAtCommands::getSession,
                   [this](const QString& line) { settings().session = line; });
    co_return required(settings().session, "session");
}

QCoro::Task<void> UhfReaderAt::setSession(QString session) {
    co_await set(UhfAtCommands::setSession, session);
    settings().session = session;
}

QCoro::Task<int> UhfReaderAt::getRfMode() {
    co_await query(UhfAtCommands::getRfMode, [this](const QString& line) {
        // Text that is no number leaves the stored mode alone, and the getter then answers with
        // that one.
        if (const auto mode = parseDecimal(line)) {
            settings().rfMode = *mode;
        }
    });
    co_return required(settings().rfMode, "RF mode");
}

QCoro::Task<void> UhfReaderAt::setRfMode(int mode) {
    co_await set(UhfAtCommands::setRfMode, QString::number(mode));
    settings().rfMode = mode;
}

// ---- Impinj switches ----

QCoro::Task<ImpinjSettings> UhfReaderAt::getImpinjSettings() {
    // Calls runCommand directly because it needs a second response handler: query() takes one
    // handler and passes on no reader text, so the reason for a refusal would be lost.
    QString readerText;
    QList<ParserResponse> responses{
        {UhfAtCommands::getImpinjSettings.prefix,
         [this](const QString& line) {
             const QList<QStringView> fields = QStringView(line).split(u',');
             // Shorter lines are ignored and fields after the second are not looked at. Only "1"
             // means on; other text counts as off, so "1,0" switches fast id on and tag focus off.
             if (fields.size() >= 2) {
                 settings().fastId = fields[0] == u"1";
                 settings().tagFocus = fields[1] == u"1";
             }
         }},
        // The reader explains a refusal in an "ERROR: <text>" line before the bare "ERROR"; the
        // parser hands over the text after "ERROR: ".
        {QStringLiteral("ERROR"), [&readerText](const QString& text) { readerText = text; }},
    };
    const auto& command = UhfAtCommands::getImpinjSettings;
    // The exit code handler holds readerText by reference because the text is still empty when the
    // lambda is made and is filled while the command runs.
    co_await runCommand(command.text, command.timeoutMs, std::move(responses),
                        [&readerText](CmdExitCode code) { handleUhfExitCode(code, readerText); });
    co_return ImpinjSettings{required(settings().fastId, "fast id switch"),
                             required(settings().tagFocus, "tag focus switch")};
}

QCoro::Task<void> UhfReaderAt::setImpinjSettings(bool fastId, bool tagFocus) {
    // Fast id goes first and tag focus second, the order in which getImpinjSettings reads them
    // back.
    co_await set(UhfAtCommands::setImpinjSettings, bit(fastId) + u',' + bit(tagFocus));
    settings().fastId = fastId;
    settings().tagFocus = tagFocus;
}

// ---- High on tag ----

QCoro::Task<HighOnTag> UhfReaderAt::getHighOnTag() {
    QString readerText;
    co_await execute(
        UhfAtCommands::getHighOnTag, {},
        [this, &readerText](const QString& line) {
            // A line with an angle bracket is taken as the reader's explanation: it goes to the
            // exit code check and leaves the record alone.
            if (line.contains(u'<')) {
                readerText = line;
                return;
            }
            // A default-constructed record supplies pin 1 and duration 200, both for "OFF" and for
            // a number that cannot be read.
            const HighOnTag off;
            if (line == u"OFF") {
                settings().highOnTag = false;
                settings().highOnTagPin = off.pin;
                settings().highOnTagDuration = off.duration;
                return;
            }
            const QList<QStringView> fields = QStringView(line).split(u',');
            // Two fields mean the function is on: "2,500" stores pin 2 and duration 500, while
            // "x,500" falls back to pin 1. A line that is neither "OFF" nor has two fields changes
            // nothing.
            if (fields.size() >= 2) {
                settings().highOnTag = true;
                settings().highOnTagPin = parseDecimal(fields[0]).value_or(off.pin);
                settings().highOnTagDuration = parseDecimal(fields[1]).value_or(off.duration);
            }
        },
        readerText);
    co_return HighOnTag{required(settings().highOnTag, "high on tag setting"),
                        required(settings().highOnTagPin, "high on tag pin"),
                        required(settings().highOnTagDuration, "high on tag duration")};
}

QCoro::Task<void> UhfReaderAt::setHighOnTag(bool on, int pin, int duration) {
    // Built before the co_await: g++ 12 destroys a temporary made in a branch of ?: inside a
    // statement that awaits twice (HACKING.md, "Coroutines").
    const QString arguments =
        on ? QStringLiteral("%1,%2").arg(pin).arg(duration) : QStringLiteral("0");
    co_await set(UhfAtCommands::setHighOnTag, arguments);
    settings().highOnTag = on;
    // Pin and duration are recorded even when switching off, although the reader was sent just "0"
    // in that case.
    settings().highOnTagPin = pin;
    settings().highOnTagDuration = duration;
}

// ---- Pins ----

namespace {

// The states of "<pin name>,<HIGH|LOW>" lines, as many as the model has pins; `reported` counts
// every such line. Pin states replace the stored ones only after success.
struct PinStates {
    QList<bool> states;
    // Goes on counting after `states` is full, so the error can name the number the reader really
    // reported.
    qsizetype reported = 0;
};

// The handler keeps a reference to `collected`, which must therefore outlive the command; both
// callers hold it in their coroutine frame.
ParserResponse pinStateCollector(QLatin1String prefix, int pins, PinStates& collected) {
    return {prefix, [pins, &collected](const QString& line) {
                const QList<QStringView> fields = QStringView(line).split(u',');
                if (fields.size() < 2) {
                    return;
                }
                // Counts first and compares afterwards: with four pins, the fifth line raises the
                // count to 5 but adds no state.
                if (++collected.reported <= pins) {
                    // States are stored in order of arrival; the pin name in the first field is
                    // not used. Anything other than "HIGH" reads as low.
                    collected.states.append(fields[1] == u"HIGH");
                }
            }};
}

// Called after the query and before the record is written, so a surplus of pins keeps the earlier
// states. Fewer lines than pins are accepted and give a shorter list.
void checkPinCount(const PinStates& collected, const char* what, int pins) {
    if (collected.reported > pins) {
        throw ReaderException(tooMany(collected.reported, what, pins));
    }
}

}  // namespace

QCoro::Task<QList<bool>> UhfReaderAt::getInputStates() {
    PinStates collected;
    const int pins = settings().modelPins();
    // Only the handler of this response is used, since query() is given the command itself.
    const ParserResponse collector =
        pinStateCollector(UhfAtCommands::getInputStates.prefix, pins, collected);
    co_await query(UhfAtCommands::getInputStates, collector.handler);
    checkPinCount(collected, "inputs", pins);
    settings().inputStates = collected.states;
    co_return collected.states;
}

QCoro::Task<QList<bool>> UhfReaderAt::getOutputStates() {
    PinStates collected;
    const int pins = settings().modelPins();
    const ParserResponse collector =
        pinStateCollector(UhfAtCommands::getOutputStates.prefix, pins, collected);
    co_await query(UhfAtCommands::getOutputStates, collector.handler);
    checkPinCount(collected, "outputs", pins);
    // Replaces the list as a whole; setOutputStates writes the same field after a successful set.
    settings().outputStates = collected.states;
    co_return collected.states;
}

QCoro::Task<void> UhfReaderAt::setOutputStates(QList<bool> states) {
    QStringList bits;
    // One bit per state in list order: {true, false} is sent as "1,0".
    for (const bool state : states) {
        bits.append(bit(state));
    }
    co_await set(UhfAtCommands::setOutputStates, bits.join(u','));
    settings().outputStates = states;
}

// ---- Feedback ----

QCoro::Task<void> UhfReaderAt::playFeedback(int feedback) {
    // Without a beeper this succeeds without sending anything, so callers need not ask about the
    // model first.
    if (!settings().hasBeeper()) {
        co_return;
    }
    // Feedback is a courtesy: callers only need to know that it failed.
    const QString noReaderText;
    co_await execute(UhfAtCommands::playFeedback, QString::number(feedback), {}, noReaderText,
                     ErrorWrapping::all);
}

// ---- Loading after connect ----

QCoro::Task<void> UhfReaderAt::loadDeviceSettings() {
    using Step = QCoro::Task<void> (*)(UhfReaderAt&);
    // The steps capture nothing, so each lambda converts to a plain function pointer; the reader
    // comes in as a parameter and lives in the step's own coroutine frame.
    struct GuardedStep {
        bool wanted;
        const char* what;
        Step run;
    };
    // The one check for outputs also decides whether the multiplexer and high on tag are queried.
    const bool pins = settings().hasOutputs();
    const GuardedStep steps[] = {
        {pins, "output states",
         [](UhfReaderAt& r) -> QCoro::Task<void> { co_await r.getOutputStates(); }},
        {pins, "multiplexer",
         [](UhfReaderAt& r) -> QCoro::Task<void> { co_await r.getMultiplexer(); }},
        {pins, "high on tag",
         [](UhfReaderAt& r) -> QCoro::Task<void> { co_await r.getHighOnTag(); }},
        {settings().hasInputs(), "input states",
         [](UhfReaderAt& r) -> QCoro::Task<void> { co_await r.getInputStates(); }},
        {true, "RF mode", [](UhfReaderAt& r) -> QCoro::Task<void> { co_await r.getRfMode(); }},
        {true, "session", [](UhfReaderAt& r) -> QCoro::Task<void> { co_await r.getSession(); }},
        {true, "Impinj settings",
         [](UhfReaderAt& r) -> QCoro::Task<void> { co_await r.getImpinjSettings(); }},
    };
    // Models differ in what they support; a setting the reader refuses must not keep the others
    // from loading.
    for (const GuardedStep& step : steps) {
        if (!step.wanted) {
            continue;
        }
        // The co_await has to be inside the try, because a step's exception surfaces where its
        // task is awaited. Whatever is thrown gets logged and the loop goes on with the next
        // setting.
        try {
            co_await step.run(*this);
        } catch (...) {
            qCWarning(lcUhfReader).noquote()
                << "Loading the" << step.what << "failed:" << errorText(std::current_exception());
        }
    }
    // Not guarded like the steps above: an exception from the base class part ends the loading and
    // reaches the caller.
    co_await UhfReader::loadDeviceSettings();
}

}  // namespace tagbench::reader
