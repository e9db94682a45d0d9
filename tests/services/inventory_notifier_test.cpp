// The inventory service over readers on scripted transports: single-shot and continuous
// inventories, the interlock, the indicators, failures, columns, HF tag types and selection, and
// the connection hooks.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <cctype>

#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/inventory_fixture.h"
#include "support/log_capture.h"

namespace tagbench::test {
namespace {

using Kind = ScriptedReader::Kind;

// Extends the shared fixture with a log of the flags and the row count at each changed() signal,
// so that a test can check the order of the steps inside one operation and not just its outcome.
class InventoryNotifierTest : public InventoryNotifierFixture {
protected:
    // Flags at every notification: R = RF On, I / C / M = the three enabled flags, then the rows.
    void recordStates() {
        // The lambda runs directly within the signal, so an entry is the state at that very
        // moment. "RICM 2" means RF On lit, all three actions enabled and two rows in the table.
        QObject::connect(&notifier, &services::InventoryNotifier::changed, &notifier, [this] {
            QString flags;
            flags += notifier.rfOn() ? 'R' : '-';
            flags += notifier.inventoryEnabled() ? 'I' : '-';
            flags += notifier.contInventoryEnabled() ? 'C' : '-';
            flags += notifier.contMuxInventoryEnabled() ? 'M' : '-';
            states << flags + ' ' + QString::number(notifier.results().size());
        });
    }

    QStringList states;
};

// The five states of the first run show the order: RF On is lit with the actions locked, the
// actions are released before the two rows are merged, and RF On goes out last.
TEST_F(InventoryNotifierTest, SingleShotInventoryMergesAndDrivesTheInterlock) {
    ScriptedReader& r = uhfReader();
    r.on("AT+INV", {"+INV: E200", "+INV: E201", "OK"});
    // Answers to the same command are served in the order they were added, so this one belongs to
    // the second inventory. E201 is repeated, E202 is new, and e200 is a tag of its own because
    // keys are case-sensitive.
    r.on("AT+INV", {"+INV: E201", "+INV: E202", "+INV: e200", "OK"});
    recordStates();
    QSignalSpy merged(&notifier, &services::InventoryNotifier::batchMerged);

    QCoro::waitFor(notifier.inventory());
    EXPECT_EQ(states, (QStringList{"R--- 0", "R--- 0", "RICM 0", "RICM 2", "-ICM 2"}));
    EXPECT_EQ(rows(), (QStringList{"E200 x1", "E201 x1"}));
    EXPECT_TRUE(notifier.tagDetected());

    // Keeps the row object itself, to show below that a tag missing from the second batch keeps
    // the same object, while the new inventory still drops the selection.
    const rfid::InventoryResultPtr first = notifier.results().first();
    notifier.selectData(first);
    states.clear();
    QCoro::waitFor(notifier.inventory());
    // One notification for the whole batch, not one per row.
    EXPECT_EQ(states.size(), 5);
    EXPECT_EQ(rows(), (QStringList{"E200 x1", "E201 x2", "E202 x1", "e200 x1"}));
    EXPECT_EQ(notifier.results().first(), first);
    EXPECT_EQ(notifier.selectedResult(), nullptr);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(r.sent(), (QStringList{"AT+INVS?", "AT+INV", "AT+INVS?", "AT+INV"}));
    // Every batch tells the read-rate chart its sightings.
    ASSERT_EQ(merged.size(), 2);
    // The argument counts sightings, not new rows: the second batch has three tags, of which E201
    // was listed already.
    EXPECT_EQ(merged[0][0].toInt(), 2);
    EXPECT_EQ(merged[1][0].toInt(), 3);
}

TEST_F(InventoryNotifierTest, MuxAndReportInventoriesMergeIntoTheSameTable) {
    ScriptedReader& r = uhfReader();
    r.on("AT+INV", {"+INV: E200", "OK"});
    r.on("AT+MINV", {"+MINV: E200", "+MINV: E201", "+MINV: <ROUND FINISHED, ANT=2>", "OK"});
    // The 3 behind E201 does not add three. E201 has one sighting from the mux inventory and one
    // from the report, hence x2, just as E200 has one from the single and one from the mux
    // inventory.
    r.on("AT+INVR=100", {"+INVR: E201,3", "OK"});
    QCoro::waitFor(notifier.inventory());
    QCoro::waitFor(notifier.muxInventory());
    QCoro::waitFor(notifier.inventoryReport());
    EXPECT_EQ(rows(), (QStringList{"E200 x2", "E201 x2"}));
    const auto* last = dynamic_cast<const rfid::UhfInventoryResult*>(notifier.results()[1].get());
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(" | ").toStdString();
}

// One operation that must fail with one message. An empty `reader` means that none is connected,
// and `script` is then not used. The two trailing flags default to false, so a case lists them
// only where the failure leaves the actions enabled or RF On lit.
struct FailureCase {
    const char* name;
    std::optional<Kind> reader;
    QList<std::pair<QString, QStringList>> script;
    std::function<QCoro::Task<void>(services::InventoryNotifier&)> operation;
    QString message;
    // Whether the operation ends with the actions enabled: after a reader error, and after a
    // refused start; untouched when nothing was tried.
    bool enabledAfter = false;
    bool rfOnAfter = false;
};

QCoro::Task<void> runInventory(services::InventoryNotifier& n) {
    return n.inventory();
}

const QStringList kError{"ERROR"};
// Answers the query for the switches that goes before a UHF inventory, so that the case fails at
// the command it is about and not at this query.
const std::pair<QString, QStringList> kSwitches{"AT+INVS?", {"+INVS: 0,0,0,0", "OK"}};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second testing::Test base.
class InventoryFailures : public InventoryNotifierFixture,
                          public ::testing::WithParamInterface<FailureCase> {};

// Runs one operation and checks what the operator sees, then the flags and the log. The whole list
// of errors is compared, so a second message for the same failure fails the case too.
TEST_P(InventoryFailures, ShowOneLineAndReleaseTheInterlock) {
    const FailureCase& c = GetParam();
    if (c.reader) {
        ScriptedReader& r = useReader(*c.reader);
        for (const auto& [command, reply] : c.script) {
            r.on(command, reply);
        }
    }
    LogCapture logged;
    QCoro::waitFor(c.operation(notifier));

    EXPECT_EQ(errors(), QStringList{c.message});
    EXPECT_EQ(notifier.rfOn(), c.rfOnAfter);
    // No inventory was started before the operation, so neither a refused start nor a refused stop
    // may leave one reported as running, even where RF On stays lit.
    EXPECT_FALSE(notifier.isContInventoryRunning());
    EXPECT_FALSE(notifier.isContMuxInventoryRunning());
    EXPECT_TRUE(notifier.results().isEmpty());
    EXPECT_EQ(notifier.inventoryEnabled(), c.enabledAfter);
    EXPECT_EQ(notifier.contInventoryEnabled(), c.enabledAfter);
    EXPECT_EQ(notifier.contMuxInventoryEnabled(), c.enabledAfter);
    // This line must appear exactly when no reader is connected. It tells a missing reader from
    // one that refused, since both can show the operator the same text, such as "Failed to get
    // inventory".
    const bool readerMissingLogged = logged.lines().contains(
        "Reader is null! Check if ReaderDeviceConnector._connectReader contains a case for "
        "KESTREL_LR");
    EXPECT_EQ(readerMissingLogged, !c.reader) << logged.lines().join('\n').toStdString();
    EXPECT_FALSE(logged.lines().isEmpty());
}

// The texts do not map one to one to operations: a mux inventory without a reader reports plain
// "Failed to get inventory", while a refusal by the reader reports "Failed to get mux inventory".
// The flags differ as well: a mux inventory on an HF reader leaves the actions as they were, but a
// continuous mux start on the same reader ends with them enabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryFailures,
    ::testing::Values(
        FailureCase{
            "inventory without reader", std::nullopt, {}, runInventory, "Failed to get inventory"},
        FailureCase{"inventory refused",
                    Kind::uhfAt,
                    {kSwitches, {"AT+INV", kError}},
                    runInventory,
                    "Failed to get inventory",
                    true},
        FailureCase{"inventory on a reader without the command",
                    Kind::uhfAscii,
                    {},
                    runInventory,
                    "Failed to get inventory",
                    true},
        FailureCase{"mux without reader",
                    std::nullopt,
                    {},
                    [](services::InventoryNotifier& n) { return n.muxInventory(); },
                    "Failed to get inventory"},
        FailureCase{"mux on HF",
                    Kind::hfAt,
                    {},
                    [](services::InventoryNotifier& n) { return n.muxInventory(); },
                    "Device does not support mux inventory"},
        FailureCase{"mux refused",
                    Kind::uhfAt,
                    {kSwitches, {"AT+MINV", kError}},
                    [](services::InventoryNotifier& n) { return n.muxInventory(); },
                    "Failed to get mux inventory",
                    true},
        FailureCase{"report on UHF ASCII",
                    Kind::uhfAscii,
                    {},
                    [](services::InventoryNotifier& n) { return n.inventoryReport(); },
                    "Device does not support inventory report"},
        FailureCase{"report refused",
                    Kind::uhfAt,
                    {kSwitches, {"AT+INVR=100", kError}},
                    [](services::InventoryNotifier& n) { return n.inventoryReport(); },
                    "Failed to get inventory report",
                    true},
        FailureCase{"start without reader",
                    std::nullopt,
                    {},
                    [](services::InventoryNotifier& n) { return n.startContInventory(); },
                    "Failed to start cont. inventory"},
        FailureCase{"start refused",
                    Kind::uhfAt,
                    {kSwitches, {"AT+CINV", kError}},
                    [](services::InventoryNotifier& n) { return n.startContInventory(); },
                    "Failed to start cont. inventory",
                    true},
        FailureCase{"start HF refused",
                    Kind::hfAt,
                    {{"AT+CINV", kError}},
                    [](services::InventoryNotifier& n) { return n.startContInventory(); },
                    "Failed to start cont. inventory",
                    true},
        FailureCase{"start mux without reader",
                    std::nullopt,
                    {},
                    [](services::InventoryNotifier& n) { return n.startContMuxInventory(); },
                    "Failed to start cont. inventory"},
        FailureCase{"start mux on HF",
                    Kind::hfAt,
                    {},
                    [](services::InventoryNotifier& n) { return n.startContMuxInventory(); },
                    "Device does not support cont. mux inventory",
                    true},
        FailureCase{"start mux refused",
                    Kind::uhfAt,
                    {kSwitches, {"AT+CMINV", kError}},
                    [](services::InventoryNotifier& n) { return n.startContMuxInventory(); },
                    "Failed to start cont. mux inventory",
                    true},
        FailureCase{"stop without reader",
                    std::nullopt,
                    {},
                    [](services::InventoryNotifier& n) { return n.stopContInventory(); },
                    "Failed to stop cont. inventory"},
        FailureCase{"stop mux without reader",
                    std::nullopt,
                    {},
                    [](services::InventoryNotifier& n) { return n.stopContMuxInventory(); },
                    "Failed to stop cont. inventory"},
        // The reader may still be inventorying, so RF On stays lit for another try.
        FailureCase{"stop refused",
                    Kind::uhfAt,
                    {{"AT+BINV", kError}},
                    [](services::InventoryNotifier& n) { return n.stopContInventory(); },
                    "Failed to stop cont. inventory",
                    true,
                    true},
        FailureCase{"stop mux refused",
                    Kind::uhfAt,
                    {{"AT+BINV", kError}},
                    [](services::InventoryNotifier& n) { return n.stopContMuxInventory(); },
                    "Failed to stop cont. mux inventory",
                    true,
                    true},
        FailureCase{"types without reader",
                    std::nullopt,
                    {},
                    [](services::InventoryNotifier& n) { return n.detectHFTagTypes(); },
                    "Failed to set reader mode"},
        FailureCase{"types on UHF",
                    Kind::uhfAt,
                    {},
                    [](services::InventoryNotifier& n) { return n.detectHFTagTypes(); },
                    "Failed to set reader mode"},
        FailureCase{"types refused",
                    Kind::hfAt,
                    {{"AT+DTT", kError}},
                    [](services::InventoryNotifier& n) { return n.detectHFTagTypes(); },
                    "Failed to set reader mode"}),
    [](const auto& info) {
        // GoogleTest names may hold only letters, digits and underscores, so "mux on HF" becomes
        // "mux_on_HF". Two names that differ just in spaces or punctuation would collide.
        std::string name = info.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// A stop that a reader of another kind cannot serve is a failed stop as well: the actions stay
// offered and RF On lit for another try.
TEST_F(InventoryNotifierTest, StopOfAnInventoryTheReaderDoesNotOfferFailsLikeARefusedStop) {
    for (const Kind kind : {Kind::hfAt, Kind::uhfAscii}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Both readers run through the same notifier, so the messages of the first pass have to go
        // before the second; otherwise four would be compared with two.
        messages.messages.clear();
        useReader(kind);
        QCoro::waitFor(notifier.stopContMuxInventory());
        // The reason comes first, then the failed stop itself. A continuous mux start on an HF
        // reader, by contrast, shows just the first of these lines.
        EXPECT_EQ(errors(), (QStringList{"Device does not support cont. mux inventory",
                                         "Failed to stop cont. mux inventory"}));
        EXPECT_TRUE(notifier.rfOn());
        EXPECT_TRUE(notifier.inventoryEnabled());
        EXPECT_TRUE(notifier.contMuxInventoryEnabled());
        EXPECT_TRUE(notifier.contInventoryEnabled());
    }
}

TEST_F(InventoryNotifierTest, FailedInventoryKeepsTheRows) {
    ScriptedReader& r = uhfReader();
    r.on("AT+INV", {"+INV: E200", "OK"});
    // The second inventory gets this refusal. The table keeps E200 at x1: a failed inventory
    // neither clears the rows nor counts as a sighting.
    r.on("AT+INV", kError);
    QCoro::waitFor(notifier.inventory());
    QCoro::waitFor(notifier.inventory());
    EXPECT_EQ(errors(), QStringList{"Failed to get inventory"});
    EXPECT_EQ(rows(), QStringList{"E200 x1"});
    EXPECT_FALSE(notifier.rfOn());
}

// Describes one kind of continuous inventory. `round` is one full round as the reader sends it,
// closing line included. `ownFlag` reads the enabled flag of the action that started the
// inventory, which has to stay on so that the operator can stop it.
struct ContinuousCase {
    const char* name;
    Kind reader;
    std::function<QCoro::Task<void>(services::InventoryNotifier&)> start;
    std::function<QCoro::Task<void>(services::InventoryNotifier&)> stop;
    QString startCommand;
    QStringList round;
    std::function<bool(const services::InventoryNotifier&)> running;
    std::function<bool(const services::InventoryNotifier&)> ownFlag;
};

void PrintTo(const ContinuousCase& c, std::ostream* os) {
    *os << c.name;
}

class ContinuousInventories : public InventoryNotifierFixture,
                              public ::testing::WithParamInterface<ContinuousCase> {};

// A1 is merged with the start, again with the next full round, and no more after the stop, so it
// ends at x2. A3 stands in an unfinished round and appears only when the stop completes.
TEST_P(ContinuousInventories, RunFromStartToStop) {
    const ContinuousCase& c = GetParam();
    ScriptedReader& r = useReader(c.reader);
    r.on("AT+INVS?", {"+INVS: 0,0,0,0", "OK"});
    // The first round arrives together with the answer to the start command: only a
    // subscription made before the command was sent can see it.
    r.on(c.startCommand, c.round + QStringList{"OK"});
    r.on("AT+BINV", {"OK"});

    QCoro::waitFor(c.start(notifier));
    ASSERT_TRUE(errors().isEmpty()) << errors().join(" | ").toStdString();
    EXPECT_TRUE(c.running(notifier));
    EXPECT_EQ(rows(), (QStringList{"A1 x1", "A2 x1"}));
    // Only the running inventory's own start/stop action stays available.
    EXPECT_TRUE(c.ownFlag(notifier));
    EXPECT_FALSE(notifier.inventoryEnabled());
    EXPECT_TRUE(notifier.rfOn());
    EXPECT_EQ(notifier.tagsPerSecond(), 0);

    // The rows are checked straight after feed(), with no wait, so a finished round has to reach
    // the table within that call.
    r.feed(c.round);
    EXPECT_EQ(rows(), (QStringList{"A1 x2", "A2 x2"}));

    // The round the stop leaves unfinished reaches the table too.
    r.feed({QString(c.round.first()).replace(QStringLiteral("A1"), QStringLiteral("A3"))});
    EXPECT_EQ(rows(), (QStringList{"A1 x2", "A2 x2"}));
    QCoro::waitFor(c.stop(notifier));
    EXPECT_EQ(rows(), (QStringList{"A1 x2", "A2 x2", "A3 x1"}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(" | ").toStdString();
    EXPECT_FALSE(c.running(notifier));
    EXPECT_FALSE(notifier.rfOn());
    EXPECT_TRUE(notifier.inventoryEnabled());
    EXPECT_TRUE(notifier.contInventoryEnabled());
    EXPECT_TRUE(notifier.contMuxInventoryEnabled());
    // Rounds after the stop are no longer merged.
    r.feed(c.round);
    EXPECT_EQ(rows(), (QStringList{"A1 x2", "A2 x2", "A3 x1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContinuousInventories,
    ::testing::Values(
        ContinuousCase{
            "uhf", Kind::uhfAt,
            [](services::InventoryNotifier& n) { return n.startContInventory(); },
            [](services::InventoryNotifier& n) { return n.stopContInventory(); }, "AT+CINV",
            QStringList{"+CINV: A1", "+CINV: A2", "+CINV: <ROUND FINISHED, ANT=1>"},
            [](const services::InventoryNotifier& n) { return n.isContInventoryRunning(); },
            [](const services::InventoryNotifier& n) { return n.contInventoryEnabled(); }},
        ContinuousCase{
            "uhf_mux", Kind::uhfAt,
            [](services::InventoryNotifier& n) { return n.startContMuxInventory(); },
            [](services::InventoryNotifier& n) { return n.stopContMuxInventory(); }, "AT+CMINV",
            QStringList{"+CMINV: A1", "+CMINV: A2", "+CMINV: <ROUND FINISHED, ANT=3>"},
            [](const services::InventoryNotifier& n) { return n.isContMuxInventoryRunning(); },
            [](const services::InventoryNotifier& n) { return n.contMuxInventoryEnabled(); }},
        ContinuousCase{
            "hf", Kind::hfAt, [](services::InventoryNotifier& n) { return n.startContInventory(); },
            [](services::InventoryNotifier& n) { return n.stopContInventory(); }, "AT+CINV",
            QStringList{"+CINV: A1", "+CINV: A2", "+CINV: <ROUND FINISHED>"},
            [](const services::InventoryNotifier& n) { return n.isContInventoryRunning(); },
            [](const services::InventoryNotifier& n) { return n.contInventoryEnabled(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InventoryNotifierTest, FailedStopCanBeTriedAgain) {
    ScriptedReader& r = uhfReader();
    r.on("AT+CINV", {"OK"});
    // The two answers are used in turn: the first stop is refused, the second succeeds. After the
    // refusal contInventoryEnabled() has to stay true, since that action is the way to try again.
    r.on("AT+BINV", kError);
    r.on("AT+BINV", {"OK"});
    QCoro::waitFor(notifier.startContInventory());
    QCoro::waitFor(notifier.stopContInventory());
    EXPECT_EQ(errors(), QStringList{"Failed to stop cont. inventory"});
    EXPECT_TRUE(notifier.rfOn());
    EXPECT_TRUE(notifier.contInventoryEnabled());

    QCoro::waitFor(notifier.stopContInventory());
    EXPECT_EQ(errors().size(), 1);
    EXPECT_FALSE(notifier.rfOn());
}

TEST_F(InventoryNotifierTest, TagDetectLightsForAQuarterSecondAfterANonEmptyBatch) {
    ScriptedReader& r = uhfReader();
    // This line stands for an empty inventory; it must give a batch without rows, not a tag by
    // that name.
    r.on("AT+INV", {"+INV: <NO TAGS FOUND>", "OK"});
    r.on("AT+INV", {"+INV: E200", "OK"});
    // The chosen row is not in the table, so the selection has to go because an inventory ran, not
    // because its row was replaced.
    const rfid::InventoryResultPtr chosen =
        std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{"X", {}, 0}, 1);
    notifier.selectData(chosen);

    QCoro::waitFor(notifier.inventory());
    // Also an empty batch removes the selection, but it detects nothing.
    EXPECT_EQ(notifier.selectedResult(), nullptr);
    EXPECT_FALSE(notifier.tagDetected());

    QCoro::waitFor(notifier.inventory());
    ASSERT_TRUE(notifier.tagDetected());
    // The clock starts after inventory() has returned, when the light may have been on for a
    // moment already. Hence the lower limit of 200 ms for a light of 250 ms.
    QElapsedTimer clock;
    clock.start();
    QSignalSpy spy(&notifier, &services::InventoryNotifier::changed);
    // changed() can fire for other reasons, so the flag is checked again after each wait; the 2000
    // ms keep a light that stays on from hanging the test.
    while (notifier.tagDetected() && clock.elapsed() < 2000) {
        spy.wait(1000);
    }
    EXPECT_FALSE(notifier.tagDetected());
    EXPECT_GE(clock.elapsed(), 200);
}

TEST_F(InventoryNotifierTest, ConnectHookRunsOnceOnTheChangeToConnected) {
    ScriptedReader& r = uhfReader();
    (void)r;
    antennaCount = 2;
    onConfigLoad = [this]() -> QCoro::Task<void> {
        // What the configuration service does once it has read the switches.
        invSettings = rfid::UhfInvSettings{false, true, true, false};
        notifier.reloadAvailableHeaders();
        co_return;
    };
    connector.setState(services::DeviceConnectionState::connecting);
    EXPECT_EQ(configLoads, 0);
    connector.setState(services::DeviceConnectionState::connected);
    // A notification without a change of state, sent while connected. A hook bound to the state
    // rather than to the change would load the configuration a second time.
    connector.notifyUnchanged();

    EXPECT_EQ(configLoads, 1);
    EXPECT_TRUE(notifier.inventoryEnabled());
    EXPECT_TRUE(notifier.contInventoryEnabled());
    EXPECT_TRUE(notifier.contMuxInventoryEnabled());
    EXPECT_EQ(headerNames(notifier.availableHeaders()),
              (QStringList{"EPC", "Decoded", "TID", "RSSI", "RSSI min", "RSSI mean", "RSSI max",
                           "First seen", "Timestamp", "Last Antenna", "Count", "Ant 1", "Ant 2"}));
}

// Brings up what a connection can leave behind, namely a running inventory, CSV logging, rows,
// columns and a selection, and then takes the connection away.
TEST_F(InventoryNotifierTest, DisconnectEndsEverything) {
    QTemporaryDir folder;
    notifier.setFolderPicker([&folder](QString, QString) -> QCoro::Task<std::optional<QString>> {
        co_return folder.path();
    });
    ScriptedReader& r = uhfReader();
    r.on("AT+CINV", {"OK"});
    connector.setState(services::DeviceConnectionState::connected);
    QCoro::waitFor(notifier.startCsvLogging());
    notifier.setContLoggingEnabled(true);
    QCoro::waitFor(notifier.startContInventory());
    r.feed({"+CINV: E200", "+CINV: <ROUND FINISHED>"});
    notifier.selectData(notifier.results().first());
    // These assertions make sure that there is something to end; without them the checks after the
    // disconnect could pass on a service that had not started anything.
    ASSERT_TRUE(notifier.isContLoggingRunning());
    ASSERT_TRUE(notifier.isContInventoryRunning());
    ASSERT_FALSE(notifier.availableHeaders().isEmpty());

    connector.setState(services::DeviceConnectionState::disconnecting);
    EXPECT_TRUE(notifier.isContInventoryRunning());
    connector.setState(services::DeviceConnectionState::disconnected);
    EXPECT_FALSE(notifier.isContInventoryRunning());
    EXPECT_FALSE(notifier.isContLoggingRunning());
    EXPECT_FALSE(notifier.isContLoggingEnabled());
    EXPECT_TRUE(notifier.results().isEmpty());
    EXPECT_TRUE(notifier.availableHeaders().isEmpty());
    EXPECT_TRUE(notifier.selectedHeaders().isEmpty());
    EXPECT_EQ(notifier.selectedResult(), nullptr);
    EXPECT_FALSE(notifier.rfOn());
    EXPECT_FALSE(notifier.inventoryEnabled());
    EXPECT_EQ(notifier.tagsPerSecond(), 0);
    // Logging ended silently.
    EXPECT_FALSE(infos().contains("Logging stopped."));

    // A round still on its way is not merged, and the index starts afresh.
    r.feed({"+CINV: E200", "+CINV: <ROUND FINISHED>"});
    EXPECT_TRUE(notifier.results().isEmpty());
    // The log lies in the temporary folder, which is removed when `folder` goes out of scope, so
    // the test waits until the log has settled.
    QCoro::waitFor(notifier.csvLogSettled());
}

// `switches` is empty when the reader's settings are not known. In the expected UHF lists the
// second value goes with the RSSI columns and the third with TID.
struct ColumnCase {
    const char* name;
    std::optional<Kind> reader;
    std::optional<rfid::UhfInvSettings> switches;
    int antennas;
    QStringList expected;
};

void PrintTo(const ColumnCase& c, std::ostream* os) {
    *os << c.name;
}

class Columns : public InventoryNotifierFixture,
                public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(Columns, FollowTheReaderAndItsSwitches) {
    const ColumnCase& c = GetParam();
    if (c.reader) {
        useReader(*c.reader);
    }
    // Reader, switches and antenna count have to be in place before the reload, which builds the
    // columns from them.
    invSettings = c.switches;
    antennaCount = c.antennas;
    notifier.reloadAvailableHeaders();
    EXPECT_EQ(headerNames(notifier.availableHeaders()), c.expected);
    // Every column is shown but the optional ones, which the operator turns on.
    QList<rfid::TableHeaderElementPtr> shown = notifier.availableHeaders();
    const QStringList optional{"Decoded", "RSSI min", "RSSI mean", "RSSI max", "First seen",
                               "Ant 1",   "Ant 2",    "Ant 3",     "Ant 4"};
    shown.removeIf([&](const auto& header) { return optional.contains(header->name); });
    // Compares pointers: the columns shown have to be the very elements offered, in the offered
    // order, not equal-looking copies.
    EXPECT_EQ(notifier.selectedHeaders(), shown);
}

// Unknown switches bring neither RSSI nor TID. One antenna brings neither "Last Antenna" nor the
// "Ant" counters, four bring "Ant 1" to "Ant 4". An HF reader gets its own five columns even
// though the RSSI and TID switches are on.
INSTANTIATE_TEST_SUITE_P(
    Cases, Columns,
    ::testing::Values(ColumnCase{"no_reader", std::nullopt, std::nullopt, 1, {}},
                      ColumnCase{"uhf_switches_unknown",
                                 Kind::uhfAt,
                                 std::nullopt,
                                 4,
                                 {"EPC", "Decoded", "First seen", "Timestamp", "Last Antenna",
                                  "Count", "Ant 1", "Ant 2", "Ant 3", "Ant 4"}},
                      ColumnCase{"uhf_rssi_only",
                                 Kind::uhfAt,
                                 rfid::UhfInvSettings{true, true, false, true},
                                 1,
                                 {"EPC", "Decoded", "RSSI", "RSSI min", "RSSI mean", "RSSI max",
                                  "First seen", "Timestamp", "Count"}},
                      ColumnCase{
                          "uhf_everything",
                          Kind::uhfAt,
                          rfid::UhfInvSettings{false, true, true, false},
                          2,
                          {"EPC", "Decoded", "TID", "RSSI", "RSSI min", "RSSI mean", "RSSI max",
                           "First seen", "Timestamp", "Last Antenna", "Count", "Ant 1", "Ant 2"}},
                      ColumnCase{"uhf_ascii",
                                 Kind::uhfAscii,
                                 rfid::UhfInvSettings{false, false, true, false},
                                 1,
                                 {"EPC", "Decoded", "TID", "First seen", "Timestamp", "Count"}},
                      ColumnCase{"hf",
                                 Kind::hfAt,
                                 rfid::UhfInvSettings{false, true, true, false},
                                 1,
                                 {"UID", "Tag Type", "First seen", "Timestamp", "Count"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InventoryNotifierTest, ShownColumnsKeepTheOfferedOrder) {
    useReader(Kind::hfAt);
    notifier.reloadAvailableHeaders();
    const QList<rfid::TableHeaderElementPtr> offered = notifier.availableHeaders();
    ASSERT_EQ(offered.size(), 5);
    // Bears the name of an offered column but is another object; elements are matched by identity,
    // so it is left out.
    const auto stranger =
        std::make_shared<const rfid::TableHeaderElement>(rfid::TableHeaderElement{"UID"});

    // The order of the request does not count: elements 4, 0 and 2 come back as 0, 2 and 4.
    notifier.setSelectedHeaders({offered[4], stranger, offered[0], offered[2]});
    EXPECT_EQ(notifier.selectedHeaders(),
              (QList<rfid::TableHeaderElementPtr>{offered[0], offered[2], offered[4]}));
    // A rebuild shows every column again but the optional "First seen", as new elements.
    notifier.reloadAvailableHeaders();
    EXPECT_EQ(headerNames(notifier.selectedHeaders()),
              (QStringList{"UID", "Tag Type", "Timestamp", "Count"}));
    EXPECT_NE(notifier.selectedHeaders().first(), offered.first());
}

TEST_F(InventoryNotifierTest, TagTypesUpdateListedAndSelectedRowsInPlace) {
    ScriptedReader& r = useReader(Kind::hfAt);
    r.on("AT+DTT", {"OK"});
    r.on("AT+INV", {"+INV: E004A1", "+INV: E004A2", "+INV: 04B3", "OK"});
    // 04B3 is missing here, so after the clear its row lives on through `gone`, outside the table.
    r.on("AT+INV", {"+INV: E004A1", "+INV: E004A2", "OK"});
    QCoro::waitFor(notifier.inventory());
    ASSERT_EQ(notifier.results().size(), 3);
    const rfid::InventoryResultPtr gone = notifier.results()[2];
    notifier.clearInventory();
    QCoro::waitFor(notifier.inventory());
    // Selected after the inventory, because an inventory removes the selection.
    notifier.selectData(gone);

    // on() adds behind the answers already there, so the bare OK is dropped first; otherwise it
    // could be served in place of the list of types.
    r.script["AT+DTT"].clear();
    r.on("AT+DTT",
         {"+DTT: E004A1,ISO15", "+DTT: E004A2,SOMETHING_NEW", "+DTT: 04B3,NTAG_213", "OK"});
    QCoro::waitFor(notifier.detectHFTagTypes());

    auto typeOf = [](const rfid::InventoryResultPtr& row) {
        return static_cast<const rfid::HfInventoryResult&>(*row).tag.tagType;
    };
    EXPECT_EQ(typeOf(notifier.results()[0]), rfid::TagType::ISO15);
    // An unknown type never overwrites what is known (here: nothing).
    EXPECT_EQ(typeOf(notifier.results()[1]), rfid::TagType::unknown);
    // The row is not in the table, so the update has to cover the selected row separately. It
    // changes the row in place, which is why the selection still points to the same object.
    EXPECT_EQ(typeOf(gone), rfid::TagType::NTAG_213);
    EXPECT_EQ(notifier.selectedResult(), gone);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(" | ").toStdString();
}

TEST_F(InventoryNotifierTest, SelectingTheHfTagNamesItInFailures) {
    ScriptedReader& r = useReader(Kind::hfAt);
    notifier.selectData(
        std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{"E004A1", rfid::TagType::ISO15}));
    r.on("AT+SEL=E004A1", {"OK"});
    r.on("AT+DEL", {"OK"});
    QCoro::waitFor(notifier.selectHfTag());
    QCoro::waitFor(notifier.deselectHfTag());
    EXPECT_EQ(r.sent(), (QStringList{"AT+SEL=E004A1", "AT+DEL"}));
    EXPECT_TRUE(errors().isEmpty());

    r.script.clear();
    r.on("AT+SEL=E004A1", kError);
    r.on("AT+DEL", kError);
    QCoro::waitFor(notifier.selectHfTag());
    QCoro::waitFor(notifier.deselectHfTag());
    // Both failures use one text, also for deselecting, and the tag in it comes from the selected
    // row.
    EXPECT_EQ(errors(),
              (QStringList{"Failed to selected tag E004A1", "Failed to selected tag E004A1"}));

    // Without a selected HF row there is nothing to select: nothing is sent.
    notifier.selectData(nullptr);
    const qsizetype sentBefore = r.sent().size();
    QCoro::waitFor(notifier.selectHfTag());
    EXPECT_EQ(r.sent().size(), sentBefore);
    EXPECT_EQ(errors().last(), "Failed to selected tag ");
}

TEST_F(InventoryNotifierTest, SelectingOnAUhfReaderDoesNothing) {
    ScriptedReader& r = uhfReader();
    notifier.selectData(std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{"E200", {}, 0}, 1));
    // The spy starts after selectData(), so that it counts only what the two calls cause. On a UHF
    // reader they have to return without a command, a message or a notification.
    QSignalSpy spy(&notifier, &services::InventoryNotifier::changed);
    QCoro::waitFor(notifier.selectHfTag());
    QCoro::waitFor(notifier.deselectHfTag());
    EXPECT_TRUE(r.sent().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(spy.count(), 0);
}

// setTagEpc() has to bring the index up to date along with the row. E200 becomes 1234 in place, so
// the next 1234 counts there as x2, and the next E200 finds no row and is appended behind E201.
TEST_F(InventoryNotifierTest, NewEpcIsFoundByTheNextSighting) {
    ScriptedReader& r = uhfReader();
    r.on("AT+INV", {"+INV: E200", "+INV: E201", "OK"});
    r.on("AT+INV", {"+INV: 1234", "+INV: E200", "OK"});
    QCoro::waitFor(notifier.inventory());
    const rfid::InventoryResultPtr written = notifier.results().first();
    QSignalSpy spy(&notifier, &services::InventoryNotifier::changed);
    notifier.setTagEpc(written, "1234");
    EXPECT_EQ(spy.count(), 1);

    QCoro::waitFor(notifier.inventory());
    EXPECT_EQ(rows(), (QStringList{"1234 x2", "E201 x1", "E200 x1"}));
}

TEST_F(InventoryNotifierTest, ClearKeepsTheSelection) {
    ScriptedReader& r = uhfReader();
    r.on("AT+INV", {"+INV: E200", "OK"});
    QCoro::waitFor(notifier.inventory());
    const rfid::InventoryResultPtr row = notifier.results().first();
    notifier.selectData(row);
    notifier.clearInventory();
    EXPECT_TRUE(notifier.results().isEmpty());
    EXPECT_EQ(notifier.selectedResult(), row);
    QCoro::waitFor(notifier.inventory());
    // The same scripted answer serves both inventories. The count is x1 and not x2, so clearing
    // has dropped the tag's history although the test still holds the old row.
    EXPECT_EQ(rows(), QStringList{"E200 x1"});
}

// The service goes (the program closes) while a command of it waits for the reader; the answer
// that comes afterwards must not touch it (AddressSanitizer reports it otherwise).
TEST_F(InventoryNotifierTest, AServiceGoneWhileItsCommandWaitsIsLeftAlone) {
    struct Case {
        const char* name;
        QCoro::Task<void> (services::InventoryNotifier::*action)();
        QStringList answer;
    };
    const Case cases[] = {
        {"single inventory", &services::InventoryNotifier::inventory, {"+INV: E200", "OK"}},
        {"continuous start", &services::InventoryNotifier::startContInventory, {"OK"}},
        {"failed continuous start", &services::InventoryNotifier::startContInventory, {"ERROR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReader& r = uhfReader();
        // A service of its own, separate from the fixture's notifier, so that it can be destroyed
        // in the middle of a command.
        auto gone = std::make_unique<services::InventoryNotifier>(services());
        QCoro::Task<void> running = ((*gone).*c.action)();
        // The command has to be waiting still; were it finished, destroying the service would test
        // nothing.
        ASSERT_FALSE(running.isReady());
        gone.reset();
        // The answer arrives after the service is gone, while `running` still owns the coroutine's
        // frame.
        r.feed(c.answer);
        // The task has to come to an end too, after a success and after a failure: a caller
        // awaiting it must not be left hanging.
        EXPECT_TRUE(QTest::qWaitFor([&] { return running.isReady(); }, 2000));
    }
}

}  // namespace
}  // namespace tagbench::test
