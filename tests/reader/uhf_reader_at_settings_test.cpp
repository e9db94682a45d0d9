/*
 * Checks how the reader's settings are sent, read back, stored in the model and loaded after
 * connecting. Most tests are tables: a case gets a fresh model, scripts one answer, runs one
 * method and compares its outcome, the value the model holds afterwards and the commands sent. The
 * show overloads turn values of different types into text, and query wraps a getter so that it
 * returns such text, which lets getters of different types share one table. The load tests script
 * a full set of answers and look at the order of the queries and at which failures end the load.
 */
#include <gtest/gtest.h>

#include <functional>

#include "reader/uhf_reader_fixture.h"
#include "support/log_capture.h"

namespace tagbench::test {
namespace {

// Values as one comparable text: lists joined by ",", absent values as "absent".
QString show(int value) {
    return QString::number(value);
}
QString show(bool value) {
    return value ? "true" : "false";
}
QString show(const QString& value) {
    return value;
}
// The word used in commands and answers, such as ETSI_HIGH, so expected values in the tables read
// like the protocol.
QString show(rfid::UhfReaderRegion value) {
    return rfid::protocolWord(value);
}
// Gives fast id first and tag focus second, the order in which the "+ICS" line has them: "1,0"
// becomes "true,false".
QString show(const reader::ImpinjSettings& value) {
    return show(value.fastId) + ',' + show(value.tagFocus);
}
// Same order as in the tables' stored text: switch, pin, duration, for example "true,2,500".
QString show(const reader::HighOnTag& value) {
    return show(value.on) + ',' + show(value.pin) + ',' + show(value.duration);
}
// Has to follow the overloads for single values: for a plain int or bool the template finds only
// the functions declared before it.
template <typename T>
QString show(const QList<T>& values) {
    QStringList texts;
    for (const T& value : values) {
        texts.append(show(value));
    }
    // An empty list gives an empty text, which stays different from the "absent" of a value that
    // was never set.
    return texts.join(',');
}
// Comes after the list template so that an optional list, such as the output power, finds it.
template <typename T>
QString show(const std::optional<T>& value) {
    return value ? show(*value) : QStringLiteral("absent");
}

using Stored = std::function<QString(const reader::UhfAtReaderSettings&)>;

// A query whose value is shown as one text.
using QueryRun = std::function<QCoro::Task<QString>(reader::UhfReaderAt&)>;
// Turns a pointer to a getter into a function that runs the getter and shows its value. The
// getter's type disappears behind QueryRun, so one table can hold them all.
template <typename Member>
QueryRun query(Member member) {
    // The captured pointer lives in the lambda object and not in the coroutine, so the lambda has
    // to outlive the task. It does here, because it stays in the table while the task is awaited.
    return [member](reader::UhfReaderAt& r) -> QCoro::Task<QString> {
        // If the getter throws, nothing is shown and the same failure leaves through the wrapping
        // task.
        co_return show(co_await (r.*member)());
    };
}

// A four-antenna model with pins and a beeper, power 0 to 30 and only the region ETSI.
std::unique_ptr<TestUhfSettings> fourAntennaModel() {
    // The list holds every permitted power value. Its ends appear in the message "Power value must
    // be between 0 and 30".
    QList<int> power;
    for (int p = 0; p <= 30; ++p) {
        power.append(p);
    }
    auto settings = std::make_unique<TestUhfSettings>(power, QStringList{"ETSI"});
    settings->pins = true;
    settings->beeper = true;
    // This count is the limit behind the "at most 4" messages and the reason why antenna 5 is
    // refused below.
    settings->antennaCount = 4;
    return settings;
}

class UhfSettingsTest : public UhfReaderTest {
protected:
    // Gives tests without a table a reader of this model. Table tests call makeReader again for
    // each case, because stored values would otherwise carry over.
    void SetUp() override { makeReader(fourAntennaModel()); }
};

// Runs each setter twice against the same command, refused first and accepted second, so that the
// stored value is seen to change only with the OK.
TEST_F(UhfSettingsTest, SettersSendTheirCommandAndStoreOnlyAfterSuccess) {
    const struct {
        std::function<QCoro::Task<void>(reader::UhfReaderAt&)> run;
        QString command;
        // Reads the fields the setter is responsible for. Where a setter writes several, such as Q
        // or high on tag, they are joined into one text so that a partial store shows up too.
        Stored stored;
        QString after;
    } cases[] = {
        {[](auto& r) {
             return r.setOutputPower({20, 18, 0, 30});
         },
         "AT+PWR=20,18,0,30", [](auto& s) { return show(s.outputPower); }, "20,18,0,30"},
        // Any known region is sent, also one the model does not offer.
        {[](auto& r) { return r.setRegion("ETSI_HIGH"); }, "AT+REG=ETSI_HIGH",
         [](auto& s) { return show(s.region); }, "ETSI_HIGH"},
        {[](auto& r) { return r.setQ(4, 2, 8); }, "AT+Q=4,2,8",
         [](auto& s) { return show(s.qStart) + ',' + show(s.qMin) + ',' + show(s.qMax); }, "4,2,8"},
        // The start value is not held to the minimum and maximum.
        {[](auto& r) { return r.setQ(15, 2, 8); }, "AT+Q=15,2,8",
         [](auto& s) { return show(s.qStart); }, "15"},
        {[](auto& r) { return r.setInvAntenna(3); }, "AT+ANT=3",
         [](auto& s) { return show(s.inventoryAntenna); }, "3"},
        {[](auto& r) {
             return r.setMuxAntenna({1, 2, 4});
         },
         "AT+MUX=1,2,4", [](auto& s) { return show(s.muxAntenna); }, "1,2,4"},
        {[](auto& r) {
             return r.setMultiplexer({0, 4, 8, 16});
         },
         "AT+EMX=0,4,8,16", [](auto& s) { return show(s.multiplexer); }, "0,4,8,16"},
        {[](auto& r) { return r.setSession("AUTO"); }, "AT+SES=AUTO",
         [](auto& s) { return show(s.session); }, "AUTO"},
        {[](auto& r) { return r.setRfMode(222); }, "AT+RFM=222",
         [](auto& s) { return show(s.rfMode); }, "222"},
        {[](auto& r) { return r.setImpinjSettings(true, false); }, "AT+ICS=1,0",
         [](auto& s) { return show(s.fastId) + ',' + show(s.tagFocus); }, "true,false"},
        {[](auto& r) { return r.setHighOnTag(true, 2, 500); }, "AT+HOT=2,500",
         [](auto& s) {
             return show(s.highOnTag) + ',' + show(s.highOnTagPin) + ',' +
                    show(s.highOnTagDuration);
         },
         "true,2,500"},
        // Switching off sends no pin and duration but keeps the ones given.
        {[](auto& r) { return r.setHighOnTag(false, 3, 100); }, "AT+HOT=0",
         [](auto& s) {
             return show(s.highOnTag) + ',' + show(s.highOnTagPin) + ',' +
                    show(s.highOnTagDuration);
         },
         "false,3,100"},
        {[](auto& r) {
             return r.setOutputStates({true, false, true});
         },
         "AT+OUT=1,0,1", [](auto& s) { return show(s.outputStates); }, "true,false,true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        makeReader(fourAntennaModel());
        script.clear();
        // Taken from the fresh model, whatever its default is, so the check after the refusal
        // needs no knowledge of the defaults.
        const QString before = c.stored(*model);
        // Derives the answer's prefix from the command: "AT+PWR=20,18,0,30" loses its first two
        // characters and all from the "=" on, which leaves "+PWR".
        const QString prefix = c.command.mid(2).section('=', 0, 0);
        // Two lines come before the ERROR, and the failure must carry the text of the last one,
        // REFUSED and not FIRST.
        on(c.command, (prefix + ": FIRST\r\n" + prefix + ": REFUSED\r\nERROR\r\n").toLatin1());
        EXPECT_EQ(failureFrom(c.run(*reader)), readerError("Command failed with: REFUSED"));
        EXPECT_EQ(c.stored(*model), before);

        // Replaces the refusal for the same command, so the second run differs from the first in
        // nothing but the answer.
        on(c.command, lines({"OK"}));
        EXPECT_EQ(failureFrom(c.run(*reader)), none());
        EXPECT_EQ(c.stored(*model), c.after);
        // One entry for each run: the setter does not try again by itself after a refusal.
        EXPECT_EQ(sent(), (QStringList{c.command, c.command}));
    }
}

// The arguments are checked before sending, so a wrong one costs no exchange with the reader. One
// bad value refuses the whole list, as 31 does in {20, 31}; region words are case-sensitive; and
// antenna numbers start at 1, so 0 is as wrong as 5.
TEST_F(UhfSettingsTest, WrongArgumentsFailBeforeAnythingIsSent) {
    // The message lists all permitted values in this form, and the three Q arguments share it.
    const QString qValues = "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]";
    const struct {
        std::function<QCoro::Task<void>(reader::UhfReaderAt&)> run;
        QString message;
    } cases[] = {
        {[](auto& r) {
             return r.setOutputPower({20, 20, 20, 20, 20});
         },
         "Too many power values received. Must be at most 4 values"},
        {[](auto& r) {
             return r.setOutputPower({20, 31});
         },
         "Power value must be between 0 and 30"},
        {[](auto& r) { return r.setOutputPower({-1}); }, "Power value must be between 0 and 30"},
        {[](auto& r) { return r.setRegion("etsi"); }, "Unsupported region: etsi"},
        {[](auto& r) { return r.setRegion(""); }, "Unsupported region: "},
        {[](auto& r) { return r.setQ(16, 0, 15); }, "Q value must be one of " + qValues},
        {[](auto& r) { return r.setQ(4, -1, 15); }, "Q min must be one of " + qValues},
        {[](auto& r) { return r.setQ(4, 0, 16); }, "Q max must be one of " + qValues},
        {[](auto& r) { return r.setQ(4, 6, 5); }, "Q min greater than Q max"},
        {[](auto& r) {
             return r.setMuxAntenna({1, 5});
         },
         "Mux value not in antenna range"},
        {[](auto& r) { return r.setMuxAntenna({0}); }, "Mux value not in antenna range"},
    };
    for (const auto& c : cases) {
        // The cases share one reader, which works because a refused argument leaves no command
        // pending.
        EXPECT_EQ(failureFrom(c.run(*reader)), readerError(c.message));
    }
    // Checked once at the end for all cases together, since none of them may have written
    // anything.
    EXPECT_TRUE(transport->writes().isEmpty());
}

// Compares what a query returns with what it leaves in the model. The two can differ: a query may
// fail and still have stored a line it read before the ERROR.
TEST_F(UhfSettingsTest, QueriesReadTheirLinesIntoTheSettings) {
    // The antenna count is shown before the powers because reading the power also sets it: "+PWR:
    // 20,x" leaves 2 antennas, with the unreadable field read as 0. An answer with more values
    // than the model has antennas changes neither.
    const Stored power = [](auto& s) { return show(s.antennaCount) + ':' + show(s.outputPower); };
    // A start value that is no number leaves only itself absent, as in "absent,2,8". A line with a
    // number outside 0 to 15, or with fewer than three fields, is dropped whole, and a good line
    // after it still counts.
    const Stored q = [](auto& s) {
        return show(s.qStart) + ',' + show(s.qMin) + ',' + show(s.qMax);
    };
    // OFF carries no pin or duration, so 1 and 200 are filled in. An unreadable duration falls
    // back to the same 200, while the pin from the line is kept.
    const Stored hot = [](auto& s) {
        return show(s.highOnTag) + ',' + show(s.highOnTagPin) + ',' + show(s.highOnTagDuration);
    };
    const struct {
        const char* name;
        QueryRun run;
        // The query as it is sent; it is also the key under which the reply is scripted.
        QString command;
        // For the pin queries, a line without a state is skipped, so "OUT3" adds nothing. The
        // state must be HIGH in capitals to count as on: "OUT4,high" is stored as false, which
        // makes four lines three values. In the case beyond the model's pins, six lines hold five
        // states.
        QByteArray reply;
        // Either the text of the returned value or the failure that is expected; the loop tells
        // them apart by the type held.
        std::variant<QString, Failure> result;
        Stored stored;
        // What the model holds afterwards, in failing cases too. "+SES: 3" followed by ERROR fails
        // but leaves 3 stored, whereas pin states are not stored when the answer ends with ERROR.
        // Antennas the model lacks are filtered out, so "1,5,0,4,-2" leaves "1,4".
        QString after;
    } cases[] = {
        {"power", query(&reader::UhfReaderAt::getOutputPower), "AT+PWR?",
         lines({"+PWR: 20,20,18,18", "OK"}), "20,20,18,18", power, "4:20,20,18,18"},
        {"power with a bad field", query(&reader::UhfReaderAt::getOutputPower), "AT+PWR?",
         lines({"+PWR: 20,x", "OK"}), "20,0", power, "2:20,0"},
        {"power missing", query(&reader::UhfReaderAt::getOutputPower), "AT+PWR?", lines({"OK"}),
         readerError("The reader did not report its output power"), power, "4:absent"},
        {"power refused after its line", query(&reader::UhfReaderAt::getOutputPower), "AT+PWR?",
         lines({"+PWR: 9,9", "ERROR"}), readerError("Command failed with: "), power, "2:9,9"},
        {"power for more antennas than the model's", query(&reader::UhfReaderAt::getOutputPower),
         "AT+PWR?", lines({"+PWR: 30,30,30,30,30", "OK"}),
         readerError("The reader reported 5 power values; its model has at most 4"), power,
         "4:absent"},
        {"region", query(&reader::UhfReaderAt::getRegion), "AT+REG?", lines({"+REG: FCC", "OK"}),
         "FCC", [](auto& s) { return show(s.region); }, "FCC"},
        {"region unknown", query(&reader::UhfReaderAt::getRegion), "AT+REG?",
         lines({"+REG: fcc", "OK"}), readerError("Received unsupported region: fcc"),
         [](auto& s) { return show(s.region); }, "absent"},
        {"region missing", query(&reader::UhfReaderAt::getRegion), "AT+REG?", lines({"OK"}),
         readerError("Received unsupported region: null"), [](auto& s) { return show(s.region); },
         "absent"},
        {"Q", query(&reader::UhfReaderAt::getQ), "AT+Q?", lines({"+Q: 4,2,8", "OK"}), "4", q,
         "4,2,8"},
        {"Q with two fields", query(&reader::UhfReaderAt::getQ), "AT+Q?", lines({"+Q: 4,2", "OK"}),
         readerError("The reader did not report its Q value"), q, "absent,absent,absent"},
        {"Q start unreadable", query(&reader::UhfReaderAt::getQ), "AT+Q?",
         lines({"+Q: a,2,8", "OK"}), readerError("The reader did not report its Q value"), q,
         "absent,2,8"},
        {"Q beyond Gen2's", query(&reader::UhfReaderAt::getQ), "AT+Q?",
         lines({"+Q: 2147483647,0,15", "OK"}), readerError("The reader did not report its Q value"),
         q, "absent,absent,absent"},
        {"Q line beyond Gen2's before a good one", query(&reader::UhfReaderAt::getQ), "AT+Q?",
         lines({"+Q: 4,0,16", "+Q: 5,1,9", "OK"}), "5", q, "5,1,9"},
        {"antenna", query(&reader::UhfReaderAt::getInvAntenna), "AT+ANT?", lines({"+ANT: 3", "OK"}),
         "3", [](auto& s) { return show(s.inventoryAntenna); }, "3"},
        {"antenna unreadable", query(&reader::UhfReaderAt::getInvAntenna), "AT+ANT?",
         lines({"+ANT: x", "OK"}), "1", [](auto& s) { return show(s.inventoryAntenna); }, "1"},
        {"antenna the model lacks", query(&reader::UhfReaderAt::getInvAntenna), "AT+ANT?",
         lines({"+ANT: 5", "OK"}), "1", [](auto& s) { return show(s.inventoryAntenna); }, "1"},
        {"mux", query(&reader::UhfReaderAt::getMuxAntenna), "AT+MUX?", lines({"+MUX: 1,x,3", "OK"}),
         "1,3", [](auto& s) { return show(s.muxAntenna); }, "1,3"},
        {"mux missing", query(&reader::UhfReaderAt::getMuxAntenna), "AT+MUX?", lines({"OK"}), "1",
         [](auto& s) { return show(s.muxAntenna); }, "1"},
        {"mux with antennas the model lacks", query(&reader::UhfReaderAt::getMuxAntenna), "AT+MUX?",
         lines({"+MUX: 1,5,0,4,-2", "OK"}), "1,4", [](auto& s) { return show(s.muxAntenna); },
         "1,4"},
        {"multiplexer", query(&reader::UhfReaderAt::getMultiplexer), "AT+EMX?",
         lines({"+EMX: 0,4", "OK"}), "0,4", [](auto& s) { return show(s.multiplexer); }, "0,4"},
        {"multiplexer for more ports than the model's", query(&reader::UhfReaderAt::getMultiplexer),
         "AT+EMX?", lines({"+EMX: 0,4,8,16,0", "OK"}),
         readerError("The reader reported 5 multiplexer ports; its model has at most 4"),
         [](auto& s) { return show(s.multiplexer); }, "absent"},
        {"multiplexer missing", query(&reader::UhfReaderAt::getMultiplexer), "AT+EMX?",
         lines({"OK"}), readerError("The reader did not report its multiplexer"),
         [](auto& s) { return show(s.multiplexer); }, "absent"},
        {"session", query(&reader::UhfReaderAt::getSession), "AT+SES?", lines({"+SES: 2", "OK"}),
         "2", [](auto& s) { return show(s.session); }, "2"},
        {"session refused after its line", query(&reader::UhfReaderAt::getSession), "AT+SES?",
         lines({"+SES: 3", "ERROR"}), readerError("Command failed with: "),
         [](auto& s) { return show(s.session); }, "3"},
        {"RF mode", query(&reader::UhfReaderAt::getRfMode), "AT+RFM?", lines({"+RFM: 222", "OK"}),
         "222", [](auto& s) { return show(s.rfMode); }, "222"},
        {"RF mode unreadable", query(&reader::UhfReaderAt::getRfMode), "AT+RFM?",
         lines({"+RFM: abc", "OK"}), readerError("The reader did not report its RF mode"),
         [](auto& s) { return show(s.rfMode); }, "absent"},
        {"Impinj", query(&reader::UhfReaderAt::getImpinjSettings), "AT+ICS?",
         lines({"+ICS: 1,0", "OK"}), "true,false",
         [](auto& s) { return show(s.fastId) + ',' + show(s.tagFocus); }, "true,false"},
        {"Impinj refused with a reason", query(&reader::UhfReaderAt::getImpinjSettings), "AT+ICS?",
         lines({"ERROR: NOT SUPPORTED", "ERROR"}),
         readerError("Command failed with: NOT SUPPORTED"), [](auto& s) { return show(s.fastId); },
         "absent"},
        {"Impinj short line", query(&reader::UhfReaderAt::getImpinjSettings), "AT+ICS?",
         lines({"+ICS: 1", "OK"}), readerError("The reader did not report its fast id switch"),
         [](auto& s) { return show(s.fastId); }, "absent"},
        {"high on tag off", query(&reader::UhfReaderAt::getHighOnTag), "AT+HOT?",
         lines({"+HOT: OFF", "OK"}), "false,1,200", hot, "false,1,200"},
        {"high on tag on", query(&reader::UhfReaderAt::getHighOnTag), "AT+HOT?",
         lines({"+HOT: 2,500", "OK"}), "true,2,500", hot, "true,2,500"},
        {"high on tag bad duration", query(&reader::UhfReaderAt::getHighOnTag), "AT+HOT?",
         lines({"+HOT: 2,abc", "OK"}), "true,2,200", hot, "true,2,200"},
        {"high on tag refused", query(&reader::UhfReaderAt::getHighOnTag), "AT+HOT?",
         lines({"+HOT: <NOT AVAILABLE>", "ERROR"}),
         readerError("Command failed with: <NOT AVAILABLE>"), hot, "absent,absent,absent"},
        {"outputs", query(&reader::UhfReaderAt::getOutputStates), "AT+OUT?",
         lines({"+OUT: OUT1,HIGH", "+OUT: OUT2,LOW", "+OUT: OUT3", "+OUT: OUT4,high", "OK"}),
         "true,false,false", [](auto& s) { return show(s.outputStates); }, "true,false,false"},
        {"outputs refused", query(&reader::UhfReaderAt::getOutputStates), "AT+OUT?",
         lines({"+OUT: OUT1,HIGH", "ERROR"}), readerError("Command failed with: "),
         [](auto& s) { return show(s.outputStates); }, ""},
        {"inputs", query(&reader::UhfReaderAt::getInputStates), "AT+IN?",
         lines({"+IN: IN1,LOW", "+IN: IN2,HIGH", "OK"}), "false,true",
         [](auto& s) { return show(s.inputStates); }, "false,true"},
        {"outputs beyond the model's pins", query(&reader::UhfReaderAt::getOutputStates), "AT+OUT?",
         lines({"+OUT: 1,HIGH", "+OUT: 2,HIGH", "+OUT: 3", "+OUT: 3,HIGH", "+OUT: 4,HIGH",
                "+OUT: 5,HIGH", "OK"}),
         readerError("The reader reported 5 outputs; its model has at most 4"),
         [](auto& s) { return show(s.outputStates); }, ""},
        {"inputs beyond the model's pins", query(&reader::UhfReaderAt::getInputStates), "AT+IN?",
         lines({"+IN: 1,LOW", "+IN: 2,LOW", "+IN: 3,LOW", "+IN: 4,LOW", "+IN: 5,LOW", "OK"}),
         readerError("The reader reported 5 inputs; its model has at most 4"),
         [](auto& s) { return show(s.inputStates); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeReader(fourAntennaModel());
        // The script outlives makeReader; clearing it leaves this case's reply as the only one.
        script.clear();
        on(c.command, c.reply);
        const Outcome<QString> outcome = outcomeOf(c.run(*reader));
        if (const auto* value = std::get_if<QString>(&c.result)) {
            EXPECT_EQ(describeFailure(outcome.error), none());
            // The replacement text keeps a missing value from being read and shows up plainly in
            // the output when the query has failed.
            EXPECT_EQ(outcome.value.value_or("<failed>"), *value);
        } else {
            EXPECT_EQ(describeFailure(outcome.error), std::get<Failure>(c.result));
        }
        EXPECT_EQ(c.stored(*model), c.after);
        // A getter sends its one query and nothing else, whether it succeeds or fails.
        EXPECT_EQ(sent(), QStringList{c.command});
    }
}

TEST_F(UhfSettingsTest, HostileCountsAreRefusedWithTheModelsLimitAndStoreNothing) {
    // A reader of a four-antenna model that reports 15,000 antennas and pins.
    constexpr int kHuge = 15000;
    // Starts with one value, so the loop below begins at 1 and adds 14,999 more to reach 15,000.
    // The pin loop runs up to and including kHuge because its counter is the pin number itself.
    QByteArray power = "+PWR: 30";
    QByteArray outputs;
    QByteArray inputs;
    for (int i = 1; i < kHuge; ++i) {
        power += ",30";
    }
    for (int i = 1; i <= kHuge; ++i) {
        outputs += "+OUT: " + QByteArray::number(i) + ",HIGH\r\n";
        inputs += "+IN: " + QByteArray::number(i) + ",LOW\r\n";
    }
    const struct {
        const char* command;
        // The multiplexer reply is made from the power reply by changing the prefix. It works on a
        // copy, since replace alters the array it is called on.
        QByteArray reply;
        QueryRun run;
        const char* message;
    } cases[] = {
        {"AT+PWR?", power + "\r\nOK\r\n", query(&reader::UhfReaderAt::getOutputPower),
         "The reader reported 15000 power values; its model has at most 4"},
        {"AT+EMX?", QByteArray(power).replace("+PWR", "+EMX") + "\r\nOK\r\n",
         query(&reader::UhfReaderAt::getMultiplexer),
         "The reader reported 15000 multiplexer ports; its model has at most 4"},
        {"AT+OUT?", outputs + "OK\r\n", query(&reader::UhfReaderAt::getOutputStates),
         "The reader reported 15000 outputs; its model has at most 4"},
        {"AT+IN?", inputs + "OK\r\n", query(&reader::UhfReaderAt::getInputStates),
         "The reader reported 15000 inputs; its model has at most 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        makeReader(fourAntennaModel());
        on(c.command, c.reply);
        EXPECT_EQ(describeFailure(outcomeOf(c.run(*reader)).error), readerError(c.message));
        // The count must not follow the answer: it is the limit that later answers and antenna
        // arguments are checked against.
        EXPECT_EQ(model->antennaCount, 4);
        EXPECT_FALSE(model->outputPower);
        EXPECT_FALSE(model->multiplexer);
        // Not even the first four states are kept; an answer over the limit is refused as a whole.
        EXPECT_TRUE(model->outputStates.isEmpty());
        EXPECT_TRUE(model->inputStates.isEmpty());
    }
}

// Covers the log side of the queries: values that are left out of the result are mentioned in one
// warning that names the command.
TEST_F(UhfSettingsTest, AnswerLinesWithBadValuesAreCountedInOneWarning) {
    const struct {
        const char* command;
        QByteArray reply;
        QueryRun run;
        // For Q and the inventory antenna the number goes by lines. A single "+MUX" line with the
        // two foreign antennas 9 and 15000 counts as 2, so there it goes by values.
        QStringList warnings;
    } cases[] = {
        {"AT+Q?",
         lines({"+Q: 16,0,15", "+Q: 4,0,99", "OK"}),
         query(&reader::UhfReaderAt::getQ),
         {"Skipped 2 line(s) of the answer to AT+Q? (first: Q not a number from 0 to 15)"}},
        {"AT+ANT?",
         lines({"+ANT: 15000", "OK"}),
         query(&reader::UhfReaderAt::getInvAntenna),
         {"Skipped 1 line(s) of the answer to AT+ANT? (first: antenna not one of the model's)"}},
        {"AT+MUX?",
         lines({"+MUX: 1,9,2,15000", "OK"}),
         query(&reader::UhfReaderAt::getMuxAntenna),
         {"Skipped 2 line(s) of the answer to AT+MUX? (first: antenna not one of the model's)"}},
        {"AT+MUX?", lines({"+MUX: 1,2", "OK"}), query(&reader::UhfReaderAt::getMuxAntenna), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        makeReader(fourAntennaModel());
        on(c.command, c.reply);
        // Starts listening after the reader has been built and before the query runs.
        const LogCapture log;
        // The result is dropped on purpose: the Q query fails for want of a good line and the
        // others succeed, but only the log matters here.
        static_cast<void>(outcomeOf(c.run(*reader)));
        EXPECT_EQ(LogCapture::lines().filter("Skipped"), c.warnings);
    }
}

// Without a beeper, feedback is a success that sends nothing, so callers need not ask about the
// beeper first.
TEST_F(UhfSettingsTest, FeedbackNeedsABeeperAndFailsOnlyWithPlainReaderErrors) {
    model->beeper = false;
    EXPECT_EQ(failureFrom(reader->playFeedback(1)), none());
    EXPECT_TRUE(transport->writes().isEmpty());

    model->beeper = true;
    on("AT+FDB=1", lines({"OK"}));
    EXPECT_EQ(failureFrom(reader->playFeedback(1)), none());
    on("AT+FDB=2", lines({"+FDB: IGNORED", "ERROR"}));
    // Unlike for the setters above, the text of the "+FDB" line does not become part of the
    // message.
    EXPECT_EQ(failureFrom(reader->playFeedback(2)), readerError("Command failed with: "));
    timeOut("AT+FDB=3");
    // A time-out too comes out as a plain reader error with a text, so a caller has one kind of
    // failure to handle.
    EXPECT_EQ(failureFrom(reader->playFeedback(3)), readerError("Command timed out!"));
    // The call made without a beeper is missing from the list, which confirms that it never
    // reached the transport.
    EXPECT_EQ(sent(), (QStringList{"AT+FDB=1", "AT+FDB=2", "AT+FDB=3"}));
}

// ---- Loading after connect ----

class UhfLoadTest : public UhfReaderTest {
protected:
    // A reader that answers every query of the load.
    void answerEverything(const char* power) {
        on("AT+OUT?", lines({"+OUT: OUT1,HIGH", "OK"}));
        on("AT+EMX?", lines({"+EMX: 0,4", "OK"}));
        on("AT+HOT?", lines({"+HOT: OFF", "OK"}));
        on("AT+IN?", lines({"+IN: IN1,LOW", "OK"}));
        on("AT+RFM?", lines({"+RFM: 223", "OK"}));
        on("AT+SES?", lines({"+SES: AUTO", "OK"}));
        on("AT+ICS?", lines({"+ICS: 0,1", "OK"}));
        // The number of values in this line decides how the load goes on: two values lead to the
        // antenna and mux queries, one value ends the load after the region.
        on("AT+PWR?", lines({power, "OK"}));
        on("AT+Q?", lines({"+Q: 4,0,15", "OK"}));
        on("AT+REG?", lines({"+REG: ETSI", "OK"}));
        on("AT+ANT?", lines({"+ANT: 2", "OK"}));
        on("AT+MUX?", lines({"+MUX: 1,2", "OK"}));
    }
};

TEST_F(UhfLoadTest, LoadingFollowsTheModelsPinsAndAntennas) {
    // The order is part of the check. The power comes before the antenna queries because its
    // answer tells how many antennas there are.
    const QStringList common{"AT+RFM?", "AT+SES?", "AT+ICS?", "AT+PWR?", "AT+Q?", "AT+REG?"};
    const struct {
        const char* name;
        bool pins;
        const char* power;
        QStringList commands;
    } cases[] = {
        {"pins, two antennas", true, "+PWR: 20,20",
         QStringList{"AT+OUT?", "AT+EMX?", "AT+HOT?", "AT+IN?"} + common +
             QStringList{"AT+ANT?", "AT+MUX?"}},
        {"no pins, one antenna", false, "+PWR: 20", common},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = std::make_unique<TestUhfSettings>();
        // Switches the first group of queries, the outputs, multiplexer, high on tag and inputs,
        // on or off as a whole.
        settings->pins = c.pins;
        makeReader(std::move(settings));
        // Runs after makeReader and replaces the power answer of the case before, so the script
        // needs no clearing.
        answerEverything(c.power);
        EXPECT_EQ(failureFrom(reader->loadDeviceSettings()), none());
        EXPECT_EQ(sent(), c.commands);
        // A finished load marks the model as active, also when the model has no pins and a single
        // antenna.
        EXPECT_TRUE(model->isActive());
        EXPECT_EQ(model->session, "AUTO");
    }
}

// Walks through both kinds of failure on one reader: first the queries that the load can do
// without, then one that ends it.
TEST_F(UhfLoadTest, OptionalSettingsMayFailButTheCoreSettingsMayNot) {
    auto settings = std::make_unique<TestUhfSettings>();
    settings->pins = true;
    makeReader(std::move(settings));
    answerEverything("+PWR: 20,20");
    // Three ways for an optional query to fail: a bare refusal, a silence and a refusal with a
    // reason. None of them may end the load.
    on("AT+OUT?", lines({"ERROR"}));
    timeOut("AT+RFM?");
    on("AT+ICS?", lines({"ERROR: UNKNOWN COMMAND", "ERROR"}));
    EXPECT_EQ(failureFrom(reader->loadDeviceSettings()), none());
    // All 12 queries go out, four for the pins, six common ones and two for the antennas, although
    // three of them fail.
    EXPECT_EQ(sent().size(), 12);
    // The multiplexer is asked for right after the refused outputs, and the mux antennas come
    // last, so both values show that the load went on after the failures.
    EXPECT_EQ(model->multiplexer, (QList<int>{0, 4}));
    EXPECT_EQ(model->muxAntenna, (QList<int>{1, 2}));

    // Forgets the first load's commands, so that the check at the end looks at the second load.
    transport->clearWrites();
    on("AT+Q?", lines({"ERROR"}));
    EXPECT_EQ(failureFrom(reader->loadDeviceSettings()), readerError("Command failed with: "));
    // The load stops at the failed Q query: the region and the antennas after it are not asked for
    // any more.
    EXPECT_EQ(sent().mid(sent().size() - 2), (QStringList{"AT+PWR?", "AT+Q?"}));
}

}  // namespace
}  // namespace tagbench::test
