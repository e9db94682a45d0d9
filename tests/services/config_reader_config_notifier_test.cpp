/*
 * Drives ReaderConfigNotifier against a scripted UHF AT reader, an HF reader or no reader, and
 * checks what it sends, what it remembers and what it tells the operator. The service asks for the
 * current reader through a callback, so a test changes readers by assigning the current member.
 * Commands are answered by scripted replies, and the outcome is seen in four places: the written
 * commands, the changed signal, the error messages and the log. Many tests turn on which failures
 * reach the operator and which are just logged.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "reader/hf/hf_reader_at.h"
#include "reader/uhf_reader_fixture.h"
#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/string_config_element.h"
#include "services/config/reader_config_notifier.h"
#include "services/frame/logging_notifier.h"
#include "support/hf_reader_fixture.h"
#include "support/recording_message_area.h"

namespace tagbench {
namespace {

using test::lines;

// The KESTREL_LR part is the name that the second callback in SetUp returns, so both have to
// change together.
const QString missingReaderLine = QStringLiteral(
    "Reader is null! Check if ReaderDeviceConnector._connectReader contains a case for "
    "KESTREL_LR");

// The connector shares its reader; the tests lend theirs without giving it away (the service
// may watch it weakly, so the lent pointer has an owner count of its own).
std::shared_ptr<reader::Reader> borrow(reader::Reader* reader) {
    // The empty deleter leaves the reader with its real owner. The lent pointer therefore does not
    // keep it alive, and must not be used once the fixture or the bench has destroyed it.
    return std::shared_ptr<reader::Reader>(reader, [](reader::Reader*) {});
}

// An HF AT reader answering each command with the next queued reply.
struct HfBench {
    explicit HfBench(std::unique_ptr<reader::HfAtReaderSettings> settings)
        : reader(&transport, std::move(settings)) {
        // Replies are used in the order queued, whatever the command says. With an empty queue
        // nothing is answered, as during the connect call below, which runs before a test can
        // queue a reply.
        QObject::connect(&transport, &test::FakeTransport::written, &transport, [this] {
            if (!replies.isEmpty()) {
                transport.inject(replies.takeFirst());
            }
        });
        EXPECT_TRUE(QCoro::waitFor(reader.connect()));
    }
    // The commands written so far, each without its last byte, the line end, so that tests compare
    // plain command text.
    QStringList sent() const {
        QStringList out;
        for (const QByteArray& bytes : transport.writes()) {
            out.append(QString::fromLatin1(bytes).chopped(1));
        }
        return out;
    }

    // Declared before the reader, which holds a pointer to it: members are destroyed in reverse
    // order, so the reader goes first.
    test::FakeTransport transport;
    reader::HfReaderAt reader;
    QList<QByteArray> replies;
};

// The service over a scripted UHF AT reader (or an HF reader, or none), with the operator
// messages, the log lines and the column rebuilds it causes.
class ReaderConfigNotifierTest : public test::UhfReaderTest {
protected:
    // The base fixture has to run first, as it creates the reader lent here.
    void SetUp() override {
        test::UhfReaderTest::SetUp();
        current = borrow(reader.get());
        // The callbacks capture the fixture and not its present values, so a later change of
        // current is seen at the service's next call. The reload callback also records withRssi at
        // that moment, which shows whether the columns are rebuilt before or after the switches
        // are known.
        notifier = std::make_unique<services::ReaderConfigNotifier>(
            services::ReaderConfigNotifier::Services{[this] { return current; },
                                                     [] { return QStringLiteral("KESTREL_LR"); },
                                                     [this] {
                                                         ++headerReloads;
                                                         rssiAtReload.append(notifier->withRssi());
                                                     },
                                                     &snackBar, &log});
        // Created after the service, because the spy needs an existing sender.
        notifications =
            std::make_unique<QSignalSpy>(notifier.get(), &services::ReaderConfigNotifier::changed);
    }

    // Reverse order of creation: the spy watches the service, so it is dropped first.
    void TearDown() override {
        notifications.reset();
        notifier.reset();
    }

    // Replies of a one-antenna model without pins to everything loaded after a connect.
    void scriptConnect(const char* switches = "+INVS: 0,0,0,0") {
        // One reply for each query of the load. A test may script a command again afterwards to
        // replace its reply, as the failure tests do with ERROR.
        on("AT+RFM?", lines({"+RFM: 222", "OK"}));
        on("AT+SES?", lines({"+SES: AUTO", "OK"}));
        on("AT+ICS?", lines({"+ICS: 0,0", "OK"}));
        on("AT+PWR?", lines({"+PWR: 9", "OK"}));
        on("AT+Q?", lines({"+Q: 4,0,15", "OK"}));
        on("AT+REG?", lines({"+REG: ETSI", "OK"}));
        // The four switches are, in order, only new tags, RSSI, TID and fast start; the later
        // tests set them one at a time.
        on("AT+INVS?", lines({switches, "OK"}));
    }

    // Brings the service to the state after a connect and then empties the writes and
    // notifications, so a test counts just its own. The count of column rebuilds is not reset,
    // which is why tests take its value first.
    void connectWithSwitches(const char* switches) {
        scriptConnect(switches);
        QCoro::waitFor(notifier->onConnected());
        transport->clearWrites();
        notifications->clear();
    }

    QStringList errors() const { return area.errorTexts(); }
    // Matches a part of a line, so a test need not know what else the line holds.
    bool logged(const QString& text) const {
        for (const QString& line : test::LogCapture::lines()) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }

    services::SnackBarStateNotifier snackBar;
    // Works on the snack bar declared above it, so the two must keep this order.
    test::RecordingMessageArea area{snackBar};
    services::LoggingNotifier log;
    test::LogCapture logCapture;
    std::shared_ptr<reader::Reader> current;
    int headerReloads = 0;
    // One entry for each column rebuild: what withRssi gave at that time.
    QList<bool> rssiAtReload;
    std::unique_ptr<services::ReaderConfigNotifier> notifier;
    std::unique_ptr<QSignalSpy> notifications;
};

// ---- Without a reader ----

TEST_F(ReaderConfigNotifierTest, WithoutReaderTheGettersGiveTheirDefaults) {
    // These values all differ from the defaults expected below, so a getter that still read the
    // old reader would be noticed.
    model->antennaCount = 4;
    model->inventoryAntenna = 3;
    model->beeper = true;
    model->outputStates = {true};
    model->inputStates = {true};
    current = nullptr;

    EXPECT_EQ(notifier->antennaCount(), 1);
    EXPECT_EQ(notifier->inventoryAntenna(), 1);
    EXPECT_FALSE(notifier->hasBeeper());
    EXPECT_TRUE(notifier->outputStates().isEmpty());
    EXPECT_TRUE(notifier->inputStates().isEmpty());
    EXPECT_FALSE(notifier->hfReaderMode());
    EXPECT_FALSE(notifier->config());
    EXPECT_FALSE(notifier->isConfigAvailable());
    EXPECT_FALSE(notifier->withTid());
    EXPECT_FALSE(notifier->withRssi());

    // With the reader back its values show at once and without a reload, so the getters read
    // through to the reader.
    current = borrow(reader.get());
    EXPECT_EQ(notifier->antennaCount(), 4);
    EXPECT_EQ(notifier->inventoryAntenna(), 3);
    EXPECT_TRUE(notifier->hasBeeper());
    EXPECT_EQ(notifier->outputStates(), QList<bool>{true});
    EXPECT_EQ(notifier->inputStates(), QList<bool>{true});
}

TEST_F(ReaderConfigNotifierTest, WithoutReaderEveryActionTellsTheOperatorWhatFailed) {
    current = nullptr;
    // Has a value and a working setter, which leaves the missing reader as the one reason for the
    // write to fail.
    auto region = std::make_shared<rfid::StringConfigElement>(
        "Region", QStringLiteral("FCC"), [](QString) -> QCoro::Task<void> { co_return; });
    // Two actions stay silent without a reader: toggleOutput, and setHfReaderMode when no mode is
    // given. The device settings check uses the same text as the inventory settings check.
    const struct {
        const char* action;
        std::function<void()> run;
        QString message;  // empty: nothing is shown
    } cases[] = {
        {"checkDeviceSettings", [&] { QCoro::waitFor(notifier->checkDeviceSettings()); },
         "Failed to check inventory settings"},
        {"checkInventorySettings", [&] { QCoro::waitFor(notifier->checkInventorySettings()); },
         "Failed to check inventory settings"},
        {"changeConfigValue",
         [&] { EXPECT_FALSE(QCoro::waitFor(notifier->changeConfigValue(region))); },
         "Failed to set config Region"},
        {"toggleAntenna", [&] { QCoro::waitFor(notifier->toggleAntenna(0)); },
         "Failed to toggle antenna"},
        {"toggleOutput", [&] { QCoro::waitFor(notifier->toggleOutput(0)); }, {}},
        {"readInputStates", [&] { EXPECT_FALSE(QCoro::waitFor(notifier->readInputStates())); },
         "Failed to read inputs"},
        {"setOutputState", [&] { EXPECT_FALSE(QCoro::waitFor(notifier->setOutputState(0, true))); },
         "Failed to set output"},
        {"playPositiveFeedback", [&] { QCoro::waitFor(notifier->playPositiveFeedback()); },
         "Failed to play feedback"},
        {"playNegativeFeedback", [&] { QCoro::waitFor(notifier->playNegativeFeedback()); },
         "Failed to play feedback"},
        {"setHfReaderMode",
         [&] { QCoro::waitFor(notifier->setHfReaderMode(rfid::HfReaderMode::iso15)); },
         "Failed to set reader mode"},
        {"setHfReaderMode without mode",
         [&] { QCoro::waitFor(notifier->setHfReaderMode(std::nullopt)); },
         {}},
        {"changeInvSettings", [&] { QCoro::waitFor(notifier->changeInvSettings()); },
         "Failed to change inventory settings"},
    };
    for (const auto& c : cases) {
        // Messages and log lines pile up across the table, so both are emptied before each action.
        area.messages.clear();
        test::LogCapture::lines().clear();
        c.run();
        EXPECT_EQ(errors(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.action;
        // The log line about the missing reader goes with the message: both appear or neither
        // does.
        EXPECT_EQ(logged(missingReaderLine), !c.message.isEmpty()) << c.action;
    }
    // The fixture's UHF reader still exists but is no longer lent, so none of the actions may have
    // reached it.
    EXPECT_TRUE(transport->writes().isEmpty());
}

// ---- Loading after connect ----

TEST_F(ReaderConfigNotifierTest, ConnectLoadsTheDeviceSettingsThenTheSwitchesThenTheColumns) {
    scriptConnect("+INVS: 0,1,1,0");
    QCoro::waitFor(notifier->onConnected());

    // The order counts: the switches are read last, after all device settings.
    EXPECT_EQ(sent(), (QStringList{"AT+RFM?", "AT+SES?", "AT+ICS?", "AT+PWR?", "AT+Q?", "AT+REG?",
                                   "AT+INVS?"}));
    EXPECT_TRUE(notifier->withRssi());
    EXPECT_TRUE(notifier->withTid());
    // The columns were rebuilt once, after the switches were known.
    EXPECT_EQ(rssiAtReload, QList<bool>{true});
    EXPECT_TRUE(notifier->isConfigAvailable());
    // A lower bound, as the test does not fix how many steps of the load notify.
    EXPECT_GE(notifications->size(), 2);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ReaderConfigNotifierTest, SwitchesOfTheLastConnectionAreForgottenUntilReadAgain) {
    connectWithSwitches("+INVS: 0,1,1,0");
    ASSERT_TRUE(notifier->withRssi());

    QList<bool> tidWhileLoading;
    // Samples the getters at each written command, that is, in the middle of the load. Looking
    // after onConnected would show just the new switches and miss old ones that were still visible
    // for a while.
    QObject::connect(transport.get(), &test::FakeTransport::written, notifier.get(),
                     [&] { tidWhileLoading.append(notifier->withTid() || notifier->withRssi()); });
    scriptConnect("+INVS: 0,0,0,0");
    QCoro::waitFor(notifier->onConnected());

    // Seven queries give seven samples. Without this check an empty list would pass the next line.
    ASSERT_EQ(tidWhileLoading.size(), 7);
    EXPECT_EQ(tidWhileLoading.count(true), 0);
}

TEST_F(ReaderConfigNotifierTest, FailedDeviceSettingsAreOnlyLoggedAndTheSwitchesAreStillRead) {
    scriptConnect("+INVS: 0,1,0,0");
    // Replaces the good reply, so the load fails midway, at the fourth query.
    on("AT+PWR?", lines({"ERROR"}));
    QCoro::waitFor(notifier->onConnected());

    // The failed device settings do not stop the second stage, and its RSSI switch takes effect.
    EXPECT_EQ(sent().last(), "AT+INVS?");
    EXPECT_TRUE(notifier->withRssi());
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_TRUE(logged("Failed to load the device settings"));
}

TEST_F(ReaderConfigNotifierTest, FailedSwitchesAreOnlyLoggedAndLeaveTheColumnsAlone) {
    scriptConnect();
    on("AT+INVS?", lines({"ERROR"}));
    QCoro::waitFor(notifier->onConnected());

    // No switches are known after the failure, and the columns are not rebuilt from a guess.
    EXPECT_FALSE(notifier->invSettings());
    EXPECT_EQ(headerReloads, 0);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_TRUE(logged("Failed to read the inventory settings"));
}

// ---- Element writes ----

TEST_F(ReaderConfigNotifierTest, ChangeConfigValueWritesTheElementAndReportsTheOutcome) {
    connectWithSwitches("+INVS: 0,0,0,0");
    // Returns a fresh copy of the Session element, as a dialog would edit it, so that setting a
    // value leaves the reader's own element untouched. The pointer is null if the reader offers no
    // such element.
    const auto session = [&] {
        const rfid::ConfigElementList elements = notifier->config().value();
        for (const rfid::ConfigElementPtr& element : elements) {
            if (element->name == QLatin1String("Session")) {
                return element->copy();
            }
        }
        return rfid::ConfigElementPtr();
    };

    rfid::ConfigElementPtr accepted = session();
    accepted->setValueByString("2");
    on("AT+SES=2", lines({"OK"}));
    EXPECT_TRUE(QCoro::waitFor(notifier->changeConfigValue(accepted)));
    // The reader's settings take the new value once the reader has accepted it.
    EXPECT_EQ(model->session, "2");
    EXPECT_EQ(notifications->size(), 1);
    EXPECT_TRUE(errors().isEmpty());

    rfid::ConfigElementPtr refused = session();
    refused->setValueByString("3");
    on("AT+SES=3", lines({"+SES: <NOT SUPPORTED>", "ERROR"}));
    EXPECT_FALSE(QCoro::waitFor(notifier->changeConfigValue(refused)));
    EXPECT_EQ(errors(), QStringList{"Failed to set config Session"});
    // The count covers both writes, so a refused write notifies as well.
    EXPECT_EQ(notifications->size(), 2);
    // Still the value of the first write, not the refused 3.
    EXPECT_EQ(model->session, "2");
}

TEST_F(ReaderConfigNotifierTest, ChangeConfigValueWithoutValueSendsNothing) {
    auto region = std::make_shared<rfid::StringConfigElement>("Region");
    // The setter must not run for an element without a value; if it does, the test fails even
    // though the return value would look right.
    region->setter = [](QString) -> QCoro::Task<void> {
        ADD_FAILURE() << "setter called";
        co_return;
    };
    EXPECT_FALSE(QCoro::waitFor(notifier->changeConfigValue(region)));
    EXPECT_FALSE(QCoro::waitFor(notifier->changeConfigValue(nullptr)));
    // A null element has no name, so its message ends right after the space.
    EXPECT_EQ(errors(), (QStringList{"Failed to set config Region", "Failed to set config "}));
    EXPECT_TRUE(logged("Must not be null"));
}

TEST_F(ReaderConfigNotifierTest, ConfigIsAvailableOnlyWithElementsAndEveryValueKnown) {
    EXPECT_FALSE(notifier->isConfigAvailable()) << "nothing read yet";
    connectWithSwitches("+INVS: 0,0,0,0");
    EXPECT_TRUE(notifier->isConfigAvailable());
    // One unknown value is enough to make the whole configuration unavailable.
    model->qMin.reset();
    EXPECT_FALSE(notifier->isConfigAvailable());

    // In these modes config() returns a list in each case, but it is empty for AUTO and ISO14A. An
    // empty list counts as not available, although it holds no unknown value.
    const struct {
        std::optional<QString> mode;
        bool available;
    } cases[] = {{QStringLiteral("ISO15"), true},
                 {QStringLiteral("AUTO"), false},
                 {QStringLiteral("ISO14A"), false}};
    for (const auto& c : cases) {
        auto settings = std::make_unique<reader::HfAtReaderSettings>();
        settings->mode = c.mode;
        HfBench hf(std::move(settings));
        current = borrow(&hf.reader);
        EXPECT_EQ(notifier->isConfigAvailable(), c.available) << c.mode->toStdString();
        EXPECT_EQ(notifier->config()->isEmpty(), !c.available);
    }
    // The last bench ended with the loop and the lent pointer did not keep its reader alive, so it
    // is dropped here.
    current = nullptr;
}

// ---- Antenna, outputs, feedback ----

TEST_F(ReaderConfigNotifierTest, ToggleAntennaSelectsTheAntennaAfterTheIndex) {
    // Antenna indexes start at 0 while the command counts from 1, so with two antennas the valid
    // indexes are 0 and 1.
    model->antennaCount = 2;
    on("AT+ANT=2", lines({"OK"}));
    on("AT+ANT=1", lines({"+ANT: <NOT SUPPORTED>", "ERROR"}));

    // One past the end and one below the start: nothing is sent and nobody is notified.
    for (int outOfRange : {2, -1}) {
        QCoro::waitFor(notifier->toggleAntenna(outOfRange));
        EXPECT_TRUE(sent().isEmpty()) << outOfRange;
        EXPECT_EQ(notifications->size(), 0) << outOfRange;
    }

    QCoro::waitFor(notifier->toggleAntenna(1));
    EXPECT_EQ(sent(), QStringList{"AT+ANT=2"});
    EXPECT_EQ(notifier->inventoryAntenna(), 2);
    EXPECT_EQ(notifications->size(), 1);

    QCoro::waitFor(notifier->toggleAntenna(0));
    // The refused switch leaves antenna 2 selected. The change is still notified, and the failure
    // goes to the log, not to the operator.
    EXPECT_EQ(notifier->inventoryAntenna(), 2);
    EXPECT_EQ(notifications->size(), 2);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_TRUE(logged("Failed to toggle antenna"));
}

TEST_F(ReaderConfigNotifierTest, ToggleOutputFlipsOnePinAndSendsThemAll) {
    model->pins = true;
    model->outputStates = {false, false, true};
    // The command carries the level of each output, so flipping the middle one repeats the other
    // two unchanged.
    on("AT+OUT=0,1,1", lines({"OK"}));

    // With three outputs the last index is 2, so this call is ignored.
    QCoro::waitFor(notifier->toggleOutput(3));
    EXPECT_TRUE(sent().isEmpty());

    QCoro::waitFor(notifier->toggleOutput(1));
    EXPECT_EQ(sent(), QStringList{"AT+OUT=0,1,1"});
    EXPECT_EQ(notifier->outputStates(), (QList<bool>{false, true, true}));
    EXPECT_EQ(notifications->size(), 1);
}

TEST_F(ReaderConfigNotifierTest, RefusedOutputToggleShowsTheOutputsTheReaderKept) {
    model->pins = true;
    model->outputStates = {false, true};
    on("AT+OUT=1,1", lines({"ERROR"}));

    // Captures the outputs as the service shows them at the time of the write, before the refusal
    // has been handled. The flipped level is visible then and has to be taken back afterwards.
    QList<bool> shownWhileSending;
    QObject::connect(transport.get(), &test::FakeTransport::written, notifier.get(),
                     [&] { shownWhileSending = notifier->outputStates(); });
    QCoro::waitFor(notifier->toggleOutput(0));

    EXPECT_EQ(shownWhileSending, (QList<bool>{true, true}));
    EXPECT_EQ(notifier->outputStates(), (QList<bool>{false, true}));
    // The return to the old levels is notified too, so that a view showing the flipped pin is
    // refreshed.
    EXPECT_EQ(notifications->size(), 1);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_TRUE(logged("Failed to toggle output"));
}

TEST_F(ReaderConfigNotifierTest, SetOutputStateDrivesOnePinAndKeepsTheRecordOnRefusal) {
    // Each case starts from low, low, high. An index outside 0 to 2 is refused before anything is
    // sent, and the message counts from 1, so index 3 is named output 4 and index -1 is output 0.
    // Setting a level that is already there still sends the command.
    const struct {
        const char* name;
        bool pins;
        int index;
        bool high;
        QByteArray reply;  // empty: nothing may be sent
        QStringList sent;
        bool taken;
        QList<bool> record;
        QString error;  // empty: nothing shown
    } cases[] = {
        {"raise pin 2",
         true,
         1,
         true,
         lines({"OK"}),
         {"AT+OUT=0,1,1"},
         true,
         {false, true, true},
         {}},
        {"lower pin 3",
         true,
         2,
         false,
         lines({"OK"}),
         {"AT+OUT=0,0,0"},
         true,
         {false, false, false},
         {}},
        {"same level again",
         true,
         2,
         true,
         lines({"OK"}),
         {"AT+OUT=0,0,1"},
         true,
         {false, false, true},
         {}},
        {"refused",
         true,
         0,
         true,
         lines({"ERROR"}),
         {"AT+OUT=1,0,1"},
         false,
         {false, false, true},
         "Failed to set output: "},
        {"beyond the pins",
         true,
         3,
         true,
         {},
         {},
         false,
         {false, false, true},
         "The reader has no output 4"},
        {"below the pins",
         true,
         -1,
         true,
         {},
         {},
         false,
         {false, false, true},
         "The reader has no output 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->pins = c.pins;
        model->outputStates = {false, false, true};
        transport->clearWrites();
        notifications->clear();
        area.messages.clear();
        // Cases that must send nothing have no command to script a reply for.
        if (!c.reply.isEmpty()) {
            on(c.sent.value(0), c.reply);
        }
        EXPECT_EQ(QCoro::waitFor(notifier->setOutputState(c.index, c.high)), c.taken);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(notifier->outputStates(), c.record);
        // Unlike a refused toggle, a refused set does not notify.
        EXPECT_EQ(notifications->size(), c.taken ? 1 : 0);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(errors().isEmpty());
        } else {
            ASSERT_EQ(errors().size(), 1);
            // Compares the beginning, since the refusal message goes on with the reason after the
            // colon.
            EXPECT_TRUE(errors().front().startsWith(c.error)) << errors().front().toStdString();
        }
    }
}

TEST_F(ReaderConfigNotifierTest, ReadInputStatesTellsOnlyWhatChanged) {
    model->pins = true;
    model->inputStates = {false, false};
    // The same command is sent each time, so its answers are queued by turn and not scripted by
    // command text.
    QList<QByteArray> answers{lines({"+IN: 1,LOW", "+IN: 2,HIGH", "OK"}),
                              lines({"+IN: 1,LOW", "+IN: 2,HIGH", "OK"}), lines({"ERROR"}),
                              lines({"+IN: 1,HIGH", "+IN: 2,HIGH", "OK"})};
    // The queued connection delivers the answer from the event loop, after the write has returned,
    // as a real device would.
    QObject::connect(
        transport.get(), &test::FakeTransport::written, notifier.get(),
        [&] {
            if (!answers.isEmpty()) {
                transport->inject(answers.takeFirst());
            }
        },
        Qt::QueuedConnection);
    // Counts are totals. The first read raises input 2 and notifies; the second finds the same
    // levels and stays quiet; the third fails, keeps the levels and adds an error; the fourth
    // raises input 1 and notifies again.
    const struct {
        bool read;
        QList<bool> states;
        int notifications;  // in all so far
        int errors;
    } steps[] = {
        {true, {false, true}, 1, 0},
        {true, {false, true}, 1, 0},
        {false, {false, true}, 1, 1},
        {true, {true, true}, 2, 1},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(QCoro::waitFor(notifier->readInputStates()), step.read);
        EXPECT_EQ(notifier->inputStates(), step.states);
        EXPECT_EQ(notifications->size(), step.notifications);
        EXPECT_EQ(errors().size(), step.errors);
    }
    EXPECT_EQ(sent(), QStringList(4, QStringLiteral("AT+IN?")));

    // Without pins the read is refused before a command is written.
    model->pins = false;
    transport->clearWrites();
    EXPECT_FALSE(QCoro::waitFor(notifier->readInputStates()));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(errors().back(), QStringLiteral("The reader has no inputs"));
}

TEST_F(ReaderConfigNotifierTest, FeedbackSendsItsCodeAndOnlyLogsFailures) {
    model->beeper = true;
    // Code 1 is the positive signal and code 2 the negative one. The second is refused, to show
    // that a failed sound disturbs nobody with a message.
    on("AT+FDB=1", lines({"OK"}));
    on("AT+FDB=2", lines({"ERROR"}));
    QCoro::waitFor(notifier->playPositiveFeedback());
    QCoro::waitFor(notifier->playNegativeFeedback());
    EXPECT_EQ(sent(), (QStringList{"AT+FDB=1", "AT+FDB=2"}));
    EXPECT_EQ(notifications->size(), 0);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_TRUE(logged("Failed to play feedback"));
}

// ---- HF mode ----

TEST_F(ReaderConfigNotifierTest, HfReaderModeFollowsTheReadersModeText) {
    auto settings = std::make_unique<test::BeeperHfSettings>();
    HfBench hf(std::move(settings));
    current = borrow(&hf.reader);
    // The text has to match exactly: lower-case "iso15" gives no mode, just as an absent text
    // does.
    const struct {
        std::optional<QString> text;
        std::optional<rfid::HfReaderMode> mode;
    } cases[] = {{QStringLiteral("ISO15"), rfid::HfReaderMode::iso15},
                 {QStringLiteral("ISO14A"), rfid::HfReaderMode::iso14a},
                 {QStringLiteral("AUTO"), rfid::HfReaderMode::auto_},
                 {QStringLiteral("iso15"), std::nullopt},
                 {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        // Changed behind the service's back, so the getter must look at the reader's settings at
        // each call and not keep a copy.
        hf.reader.settings().mode = c.text;
        EXPECT_EQ(notifier->hfReaderMode(), c.mode) << c.text.value_or("absent").toStdString();
    }
    current = borrow(reader.get());
    model->region = QStringLiteral("ETSI");
    EXPECT_FALSE(notifier->hfReaderMode());
}

TEST_F(ReaderConfigNotifierTest, SetHfReaderModeSwitchesAnHfReaderAndRefusesOthers) {
    HfBench hf(std::make_unique<test::BeeperHfSettings>());
    current = borrow(&hf.reader);
    // Accepts the first switch and refuses the second.
    hf.replies = {lines({"OK"}), lines({"ERROR"})};

    QCoro::waitFor(notifier->setHfReaderMode(rfid::HfReaderMode::iso14a));
    EXPECT_EQ(hf.sent(), QStringList{"AT+MOD=ISO14A"});
    EXPECT_EQ(notifier->hfReaderMode(), rfid::HfReaderMode::iso14a);
    EXPECT_EQ(notifications->size(), 1);

    QCoro::waitFor(notifier->setHfReaderMode(rfid::HfReaderMode::iso15));
    // The refused switch keeps ISO14A, shows an error and adds no notification.
    EXPECT_EQ(notifier->hfReaderMode(), rfid::HfReaderMode::iso14a);
    EXPECT_EQ(errors(), QStringList{"Failed to set reader mode"});
    EXPECT_EQ(notifications->size(), 1);

    // The HF reader also plays feedback.
    hf.replies = {lines({"OK"})};
    QCoro::waitFor(notifier->playNegativeFeedback());
    EXPECT_EQ(hf.sent().last(), "AT+FDB=2");

    // A UHF reader has no such mode: the request fails with the same message and no command is
    // written.
    current = borrow(reader.get());
    QCoro::waitFor(notifier->setHfReaderMode(rfid::HfReaderMode::iso15));
    EXPECT_EQ(errors(), (QStringList{"Failed to set reader mode", "Failed to set reader mode"}));
    EXPECT_TRUE(sent().isEmpty());
}

// ---- RSSI and TID switches ----

TEST_F(ReaderConfigNotifierTest, SwitchingRssiRebuildsTheColumnsAtOnceAndSendsTheSwitches) {
    connectWithSwitches("+INVS: 0,0,0,0");
    // The connect has already rebuilt the columns, so the test counts from here.
    const int reloadsBefore = headerReloads;
    on("AT+INVS=0,1,0,0", lines({"OK"}));

    // Returns before the reader has answered. The switch, the columns and a first notification are
    // checked before the event loop runs.
    notifier->setWithRssi(true);
    EXPECT_TRUE(notifier->withRssi());
    EXPECT_EQ(headerReloads, reloadsBefore + 1);
    EXPECT_TRUE(rssiAtReload.last());
    EXPECT_TRUE(notifications->size() >= 1);

    // The second notification comes once the command has been handled, so the written commands can
    // be checked after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications->size() >= 2; }, 2000));
    EXPECT_EQ(sent(), QStringList{"AT+INVS=0,1,0,0"});
    EXPECT_TRUE(notifier->withRssi());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ReaderConfigNotifierTest, RefusedSwitchIsUndoneButTheColumnsStay) {
    connectWithSwitches("+INVS: 0,1,0,0");
    const int reloadsBefore = headerReloads;
    // The command repeats RSSI as read and adds TID; the refusal must then undo TID alone.
    on("AT+INVS=0,1,1,0", lines({"ERROR"}));

    notifier->setWithTid(true);
    EXPECT_TRUE(notifier->withTid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors().isEmpty(); }, 2000));

    EXPECT_FALSE(notifier->withTid());
    EXPECT_TRUE(notifier->withRssi()) << "only the switch that was flipped is undone";
    EXPECT_EQ(errors(), QStringList{"Failed to change inventory settings"});
    // One rebuild for the flip and none for the undo.
    EXPECT_EQ(headerReloads, reloadsBefore + 1);
}

TEST_F(ReaderConfigNotifierTest, SwitchesNeverReadCannotBeSent) {
    // No connect has run, so the other three switches are unknown and no full command can be
    // formed. The flip is undone with an error.
    notifier->setWithRssi(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors().isEmpty(); }, 2000));
    EXPECT_EQ(errors(), QStringList{"Failed to change inventory settings"});
    EXPECT_FALSE(notifier->withRssi());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(ReaderConfigNotifierTest, DialogSwitchesAndRssiSwitchNeverUndoEachOther) {
    connectWithSwitches("+INVS: 0,0,0,0");

    // "Only new Tags" on through the configuration dialog...
    std::shared_ptr<rfid::ConfigElementGroup> group;
    const rfid::ConfigElementList elements = notifier->config().value();
    for (const rfid::ConfigElementPtr& element : elements) {
        if (element->name == QLatin1String("Inventory Settings")) {
            // A copy, like the one a dialog edits; the same copy is used again at the end of the
            // test.
            group = std::dynamic_pointer_cast<rfid::ConfigElementGroup>(element->copy());
        }
    }
    ASSERT_TRUE(group);
    std::dynamic_pointer_cast<rfid::BoolConfigElement>(group->child("Only new Tags"))->value = true;
    on("AT+INVS=1,0,0,0", lines({"OK"}));
    // Waits for the write, so the reader already holds only-new-tags when RSSI is switched.
    ASSERT_TRUE(QCoro::waitFor(notifier->changeConfigValue(group)));

    // ...then RSSI on: the reader keeps only-new-tags.
    on("AT+INVS=1,1,0,0", lines({"OK"}));
    notifier->setWithRssi(true);
    // setWithRssi gives nothing to wait on, so the test waits until the reader's own settings show
    // RSSI.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->inventorySettings->rssi; }, 2000));
    EXPECT_EQ(sent(), (QStringList{"AT+INVS=1,0,0,0", "AT+INVS=1,1,0,0"}));

    // ...and a later dialog write keeps RSSI.
    std::dynamic_pointer_cast<rfid::BoolConfigElement>(group->child("Fast Start"))->value = true;
    // The group was copied before RSSI was switched on, yet the command carries a 1 for it. The
    // write must take RSSI from the present switches and not from the older copy.
    on("AT+INVS=1,1,0,1", lines({"OK"}));
    EXPECT_TRUE(QCoro::waitFor(notifier->changeConfigValue(group)));
    EXPECT_EQ(sent().last(), "AT+INVS=1,1,0,1");
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ReaderConfigNotifierTest, HfReadersHaveNoInventorySwitches) {
    // RSSI is on for the UHF reader, so the false expected at the end cannot be a leftover
    // default.
    connectWithSwitches("+INVS: 0,1,0,0");
    HfBench hf(std::make_unique<reader::HfAtReaderSettings>());
    current = borrow(&hf.reader);
    QCoro::waitFor(notifier->checkInventorySettings());
    // Neither reading nor sending the switches is an error on an HF reader: both calls end without
    // a command or a message.
    QCoro::waitFor(notifier->changeInvSettings(true));
    EXPECT_TRUE(hf.sent().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
    // The switches read from the UHF reader are not the HF reader's.
    EXPECT_FALSE(notifier->withRssi());
    EXPECT_FALSE(notifier->invSettings());
}

}  // namespace
}  // namespace tagbench
