/*
 * Runs the reader's one-shot and continuous inventories against scripted answers and compares the
 * rows, batches, failures and log warnings that come out. One-shot tests script the answers to the
 * switch query and to the inventory command and then wait for the task. Continuous tests start a
 * run first, push unsolicited lines with feed and watch batchReceived through a QSignalSpy. Both
 * rest on the same order: the answer to "AT+INVS?" decides which fields a tag line has, so rows
 * can be expected only after the switches are known.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/log_capture.h"

#include "reader/uhf_reader_fixture.h"
#include "support/log_capture.h"

namespace tagbench::test {
namespace {

// "EPC/TID/RSSI@antenna" per row, so that one comparison shows a whole result.
QStringList describe(const reader::UhfInventoryResults& rows) {
    QStringList texts;
    for (const auto& row : rows) {
        // The two-string form of arg fills %1 and %2 in one pass, so a "%" in an EPC cannot be
        // taken for a place marker. Fields a line did not carry show as their defaults: a row with
        // EPC alone on antenna 2 reads "E201//0@2".
        texts.append(QStringLiteral("%1/%2/%3@%4")
                         .arg(row->tag.epc, row->tag.tid)
                         .arg(row->tag.rssi)
                         .arg(row->lastAntenna));
        // Checked here so that the tests comparing texts also cover what the text leaves out.
        // These are EXPECT and not ASSERT because gtest's fatal assertions need a function
        // returning void.
        EXPECT_EQ(row->count, 1);
        EXPECT_TRUE(row->timestamp.isValid());
    }
    return texts;
}

// A batch holds rows of the base type. A row that is not a UHF result fails the test and is left
// out, so the other overload never dereferences a null pointer.
QStringList describe(const reader::InventoryBatch& batch) {
    reader::UhfInventoryResults rows;
    for (const auto& row : batch) {
        auto uhf = std::dynamic_pointer_cast<rfid::UhfInventoryResult>(row);
        EXPECT_TRUE(uhf);
        if (uhf) {
            rows.append(uhf);
        }
    }
    return describe(rows);
}

using UhfInventoryTest = UhfReaderTest;

// Runs the cases twice, once through the UHF method and once through the base class by mode, and
// expects the same rows and the same two commands both ways.
TEST_F(UhfInventoryTest, InventoriesReadTheSwitchesFirstAndParseTheirLinesByThem) {
    const struct {
        const char* name;
        reader::InventoryMode mode;
        // The fields are ONT, RSSI, TID and FS, in that order. "0,1,0,0" makes a line EPC and
        // RSSI, as in "E200,-50", while "1,1,1,1" makes it EPC, TID and RSSI. A line with another
        // number of fields gives no row: with all switches off, "3000E2001234,-61" has one too
        // many, and with TID on, "E201,-40" has one too few.
        QByteArray switches;
        const char* command;
        // In a multiplexed answer the antenna follows its rows: E200 and E201 wait for "ANT=1",
        // the other remark changes nothing, E202 gets antenna 3, and E203 is left out because no
        // round end comes after it. A round end whose antenna cannot be read still closes the
        // round, with antenna 0. Report lines carry the antenna as their last field.
        QByteArray reply;
        QStringList rows;
    } cases[] = {
        {"single without TID and RSSI",
         reader::InventoryMode::plain,
         lines({"+INVS: 0,0,0,0", "OK"}),
         "AT+INV",
         lines({"+INV: 3000E2001234", "+INV: 3000E2001234,-61", "+INV: E201", "OK"}),
         {"3000E2001234//0@2", "E201//0@2"}},
        {"single with TID and RSSI",
         reader::InventoryMode::plain,
         lines({"+INVS: 1,1,1,1", "OK"}),
         "AT+INV",
         lines({"+INV: E200,E280,-55", "+INV: E201,-40", "+INV: <ROUND FINISHED>", "OK"}),
         {"E200/E280/-55@2"}},
        {"single without tags",
         reader::InventoryMode::plain,
         lines({"+INVS: 0,0,0,0", "OK"}),
         "AT+INV",
         lines({"+INV: <NO TAGS FOUND>", "OK"}),
         {}},
        {"multiplexed rounds",
         reader::InventoryMode::mux,
         lines({"+INVS: 0,1,0,0", "OK"}),
         "AT+MINV",
         lines({"+MINV: E200,-50", "+MINV: E201,-51", "+MINV: <ROUND FINISHED, ANT=1>",
                "+MINV: <other remark>", "+MINV: E202,-52", "+MINV: <ROUND FINISHED, ANT=3>",
                "+MINV: E203,-53", "OK"}),
         {"E200//-50@1", "E201//-51@1", "E202//-52@3"}},
        {"multiplexed round with unreadable antenna",
         reader::InventoryMode::mux,
         lines({"+INVS: 0,0,0,0", "OK"}),
         "AT+MINV",
         lines({"+MINV: E200", "+MINV: <ROUND FINISHED, ANT=?>", "OK"}),
         {"E200//0@0"}},
        {"report",
         reader::InventoryMode::report,
         lines({"+INVS: 0,0,1,0", "OK"}),
         "AT+INVR=100",
         lines({"+INVR: E200,E280,2", "+INVR: E201,E281,1", "+INVR: <NO TAGS FOUND>",
                "+INVR: E202,3", "OK"}),
         {"E200/E280/0@2", "E201/E281/0@1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeReader(std::make_unique<TestUhfSettings>());
        // Lines of a plain single inventory name no antenna, so their rows take the model's. The
        // value 2 differs from the 1 that rows get in the tests that leave this field alone, which
        // shows that it is really read from here.
        model->inventoryAntenna = 2;
        on("AT+INVS?", c.switches);
        on(c.command, c.reply);
        const QString command = c.command;
        // The mode is chosen by command here, since the three UHF methods have no common name. The
        // report case relies on the default argument of inventoryReport giving "AT+INVR=100".
        QCoro::Task<reader::UhfInventoryResults> task = command == "AT+INV" ? reader->inventory()
                                                        : command == "AT+MINV"
                                                            ? reader->muxInventory()
                                                            : reader->inventoryReport();
        EXPECT_EQ(describe(valueOf(std::move(task))), c.rows);
        // The order matters as much as the content: the switches have to be known before the first
        // tag line can be split into fields.
        EXPECT_EQ(sent(), (QStringList{"AT+INVS?", command}));

        // The same inventory as the services ask for it, through the base.
        makeReader(std::make_unique<TestUhfSettings>());
        // The new model needs its antenna set again. The scripted answers are not repeated,
        // because they outlive makeReader and serve this second run too.
        model->inventoryAntenna = 2;
        reader::Reader& base = *reader;
        // Fatal, because takeInventory for a mode the reader does not offer would say nothing
        // about the rows.
        ASSERT_TRUE(base.offersInventory(c.mode));
        EXPECT_EQ(describe(valueOf(base.takeInventory(c.mode))), c.rows);
        EXPECT_EQ(sent(), (QStringList{"AT+INVS?", command}));
    }
}

// The warnings about skipped lines, as the log got them.
QStringList skipWarnings(const LogCapture&) {
    // The captured lines are read through a static function, so the unnamed parameter does no work
    // of its own; it makes the caller hold a LogCapture while asking.
    return LogCapture::lines().filter(QStringLiteral("Skipped"));
}

// Tells bad values from lines that merely do not fit. A value out of range or of the wrong kind is
// counted and warned about, while a remark or a line with the wrong number of fields is passed
// over in silence.
TEST_F(UhfInventoryTest, LinesWithBadValuesAreSkippedAndCountedInOneWarningPerAnswer) {
    const struct {
        const char* name;
        QByteArray switches;
        const char* command;
        // In the single case +70, E20G, =1+1 and abc are the four bad values, and the two good
        // rows between them survive. In the multiplexed case the round end with antenna 15000 is
        // counted as bad but still closes its round, so E201 is kept with antenna 0. In the
        // report, "<E202>,1" gives neither a row nor a count; antenna 5 and "x" make up the two.
        QByteArray reply;
        QStringList rows;
        // One text per answer, however many lines were bad. It gives the number and the reason of
        // the first bad line only, so the order of the lines in the reply decides the wording.
        QStringList warnings;
    } cases[] = {
        {"single",
         lines({"+INVS: 0,1,1,0", "OK"}),
         "AT+INV",
         lines({"+INV: E200,E280,+70", "+INV: E201,E281,-40", "+INV: E20G,E282,-41",
                "+INV: E203,=1+1,-42", "+INV: E204,E284,abc", "+INV: E205,E285,-43", "OK"}),
         {"E201/E281/-40@1", "E205/E285/-43@1"},
         {"Skipped 4 line(s) of the answer to AT+INV (first: RSSI not a number from -128 to "
          "0)"}},
        {"multiplexed",
         lines({"+INVS: 0,0,0,0", "OK"}),
         "AT+MINV",
         lines({"+MINV: E200", "+MINV: @SUM(1)", "+MINV: <ROUND FINISHED, ANT=1>", "+MINV: E201",
                "+MINV: <ROUND FINISHED, ANT=15000>", "OK"}),
         {"E200//0@1", "E201//0@0"},
         {"Skipped 2 line(s) of the answer to AT+MINV (first: EPC not hexadecimal)"}},
        {"report",
         lines({"+INVS: 0,0,0,0", "OK"}),
         "AT+INVR=100",
         lines({"+INVR: E200,5", "+INVR: E201,4", "+INVR: <E202>,1", "+INVR: E203,x", "OK"}),
         {"E201//0@4"},
         {"Skipped 2 line(s) of the answer to AT+INVR=100 (first: antenna not one of the "
          "model's)"}},
        {"nothing bad",
         lines({"+INVS: 0,0,0,0", "OK"}),
         "AT+INV",
         lines({"+INV: E200", "+INV: <NO TAGS FOUND>", "+INV: E200,1", "OK"}),
         {"E200//0@1"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeReader(std::make_unique<TestUhfSettings>());
        on("AT+INVS?", c.switches);
        on(c.command, c.reply);
        // Created after the reader and before the inventory, so that it is listening when the
        // answer is parsed.
        const LogCapture log;
        const QString command = c.command;
        QCoro::Task<reader::UhfInventoryResults> task = command == "AT+INV" ? reader->inventory()
                                                        : command == "AT+MINV"
                                                            ? reader->muxInventory()
                                                            : reader->inventoryReport();
        EXPECT_EQ(describe(valueOf(std::move(task))), c.rows);
        EXPECT_EQ(skipWarnings(log), c.warnings);
    }
}

// Chunk borders may fall in the middle of a line or a number, so the parser has to keep an
// unfinished line until the rest of it arrives.
TEST_F(UhfInventoryTest, RepliesSplitAcrossChunksGiveTheSameRows) {
    on("AT+INVS?", lines({"+INVS: 0,1,0,0", "OK"}));
    // Only the switches are scripted with on; the answer to the inventory comes from this handler.
    // The queued connection delivers it from the event loop, after the write has returned, as a
    // real port would, and not from inside the call that sends the command.
    QObject::connect(
        transport.get(), &FakeTransport::written, transport.get(),
        [this](const QByteArray& bytes) {
            // The written bytes include the carriage return that ends a command, which the texts
            // from sent leave out.
            if (bytes == "AT+INV\r") {
                transport->injectSplit(lines({"+INV: E2001234,-61", "+INV: E2005678,-62", "OK"}),
                                       3);
            }
        },
        Qt::QueuedConnection);
    EXPECT_EQ(describe(valueOf(reader->inventory())),
              (QStringList{"E2001234//-61@1", "E2005678//-62@1"}));
}

// An inventory consists of two commands, and a failure of either one must end it with that
// command's own error.
TEST_F(UhfInventoryTest, FailuresOfTheSwitchesOrTheInventoryReachTheCaller) {
    const struct {
        const char* name;
        QByteArray switches;
        std::optional<QByteArray> inventory;  // absent: the command times out
        Failure failure;
        // The number of commands tells where the inventory stopped. After refused or unreadable
        // switches it is 1: "AT+INV" is not sent, although an answer for it is scripted.
        int commands;
    } cases[] = {
        {"switches refused", lines({"+INVS: <BUSY>", "ERROR"}), lines({"OK"}),
         readerError("Command failed with: <BUSY>"), 1},
        {"switches unreadable", lines({"+INVS: 1,0", "OK"}), lines({"OK"}),
         readerError("Failed to retrieve settings from line 1,0"), 1},
        {"inventory refused", lines({"+INVS: 0,0,0,0", "OK"}),
         lines({"+INV: E200", "+INV: <NO TAGS FOUND>", "ERROR"}),
         readerError("Command failed with: "), 2},
        {"inventory silent", lines({"+INVS: 0,0,0,0", "OK"}), std::nullopt, timedOut(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeReader(std::make_unique<TestUhfSettings>());
        // Script and time-outs outlive makeReader, so without clearing them an answer or a silence
        // set by an earlier case could decide this one.
        script.clear();
        silent.clear();
        on("AT+INVS?", c.switches);
        if (c.inventory) {
            on("AT+INV", *c.inventory);
        } else {
            timeOut("AT+INV");
        }
        // In the refused inventory the text after "Command failed with: " is empty: neither the
        // row E200 nor the remark about missing tags is taken for an explanation, and the row
        // already read is not returned.
        EXPECT_EQ(failureFrom(reader->inventory()), c.failure);
        EXPECT_EQ(sent().size(), c.commands);
    }
}

TEST_F(UhfInventoryTest, RefusedSwitchLineIsTheReaderText) {
    // An "+INVS" line the reader cannot be read by becomes the explanation of an ERROR.
    on("AT+INVS?", lines({"+INVS: 1,0", "ERROR"}));
    EXPECT_EQ(failureFrom(reader->getInventorySettings()), readerError("Command failed with: 1,0"));
}

TEST_F(UhfInventoryTest, SwitchesAreStoredAsReadAndEarlierValuesSurviveAnUnreadableAnswer) {
    // Three fields are enough: the missing fourth leaves FS off. In the next answer the fifth
    // field is ignored.
    on("AT+INVS?", lines({"+INVS: 1,0,1", "OK"}));
    const rfid::UhfInvSettings first = valueOf(reader->getInventorySettings());
    EXPECT_EQ(first.toString(), "ONT=true;RSSI=false;TID=true;FS=false");
    on("AT+INVS?", lines({"+INVS: 0,1,1,1,1", "OK"}));
    EXPECT_EQ(valueOf(reader->getInventorySettings()).toString(),
              "ONT=false;RSSI=true;TID=true;FS=true");
    on("AT+INVS?", lines({"+INVS: garbage", "OK"}));
    // The query succeeds with the values of the previous answer. On a reader that has none yet, an
    // unreadable line is a failure instead.
    EXPECT_EQ(valueOf(reader->getInventorySettings()).toString(),
              "ONT=false;RSSI=true;TID=true;FS=true");
}

// Two places hold switches: activeInvSettings on the reader, which a successful set changes, and
// inventorySettings on the model, which a set leaves alone.
TEST_F(UhfInventoryTest, SettingSwitchesActivatesThemOnlyAfterSuccess) {
    rfid::UhfInvSettings tidOnly;
    tidOnly.tid = true;
    on("AT+INVS=0,0,1,0", lines({"+INVS: NOT ALLOWED", "ERROR"}));
    EXPECT_EQ(failureFrom(reader->setInventorySettings(tidOnly)),
              readerError("Command failed with: NOT ALLOWED"));
    // A refused command must leave nothing active, or later lines would be split by a layout the
    // reader does not use.
    EXPECT_FALSE(reader->activeInvSettings());

    on("AT+INVS=0,0,1,0", lines({"OK"}));
    EXPECT_EQ(failureFrom(reader->setInventorySettings(tidOnly)), none());
    ASSERT_TRUE(reader->activeInvSettings());
    EXPECT_TRUE(reader->activeInvSettings()->tid);
    // The last read switches stay what the reader reported.
    EXPECT_FALSE(model->inventorySettings);
    EXPECT_EQ(sent(), (QStringList{"AT+INVS=0,0,1,0", "AT+INVS=0,0,1,0"}));
}

TEST_F(UhfInventoryTest, InventoryWhileAnotherCommandIsPendingIsRefused) {
    // No answer is scripted for the session query, so it stays open. A QCoro task starts running
    // when it is called, which means the command is already pending when the inventory is tried on
    // the next line.
    auto pending = reader->getSession();
    EXPECT_EQ(failureFrom(reader->inventory()),
              readerError("Exception: Another command is already running!"));
    feed(lines({"+SES: 1", "OK"}));
    // The refusal has not disturbed the waiting command: it still receives its own answer.
    EXPECT_EQ(valueOf(std::move(pending)), "1");
}

// The operator is told whose answer was too long and by which limit; none of its rows are
// returned, and the reader goes on answering.
TEST_F(UhfInventoryTest, AnAnswerPastItsLimitFailsTheInventoryWithItsMessage) {
    // The first limit counts lines. Three tag lines exceed it, while one tag line and the OK stay
    // within it.
    reader->parser().setAnswerLimits({2, 1 << 20});
    on("AT+INVS?", lines({"+INVS: 0,0,0,0", "OK"}));
    on("AT+INV", lines({"+INV: E1", "+INV: E2", "+INV: E3", "OK"}));
    EXPECT_EQ(failureFrom(reader->inventory()),
              readerError("Answer to AT+INV too long: more than 2 lines"));
    // The shorter answer replaces the scripted one. Getting E1 alone shows that nothing of the
    // overlong answer is left in the parser.
    on("AT+INV", lines({"+INV: E1", "OK"}));
    EXPECT_EQ(describe(valueOf(reader->inventory())), QStringList{"E1//0@1"});
}

// ---- Continuous inventories ----

class UhfContinuousTest : public UhfReaderTest {
protected:
    // Takes the whole "+INVS" line, which sets the field layout for the run. Both answers are
    // scripted anew on each call, so a test may change the one for "AT+CINV" and start again
    // later. The fatal assertion leaves only this helper: after a failed start the test itself
    // goes on.
    void start(const char* switches) {
        on("AT+INVS?", lines({switches, "OK"}));
        on("AT+CINV", lines({"OK"}));
        ASSERT_EQ(failureFrom(reader->startContinuousInventory()), none());
    }
};

TEST_F(UhfContinuousTest, RowsArePublishedOncePerRoundEndWithTheRoundsAntenna) {
    start("+INVS: 0,1,0,0");
    EXPECT_EQ(sent(), (QStringList{"AT+INVS?", "AT+CINV"}));
    QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
    // Two of these lines become rows. The heartbeat and the remark about missing tags are no tag
    // lines, and E202 lacks the RSSI that the switches ask for.
    feed(lines({"+CINV: E200,-61", "+CINV: E201,-62", "+HBT: ALIVE", "+CINV: <NO TAGS FOUND>",
                "+CINV: E202"}));
    EXPECT_EQ(batches.count(), 0);
    EXPECT_EQ(reader->pendingResults().size(), 2);
    // Three round ends give three batches: the first takes the two waiting rows with antenna 2,
    // the second has no rows and no antenna, and the third takes E203 with antenna 0 because "x"
    // is not a number.
    feed(lines({"+CINV: <ROUND FINISHED, ANT=2>", "+CINV: <ROUND FINISHED>", "+CINV: E203,-63",
                "+CINV: <ROUND FINISHED, ANT=x>"}));
    ASSERT_EQ(batches.count(), 3);
    // The first index is the emission, the second the argument of the signal, so at(0).at(0) is
    // the batch of the first round end.
    EXPECT_EQ(describe(batches.at(0).at(0).value<reader::InventoryBatch>()),
              (QStringList{"E200//-61@2", "E201//-62@2"}));
    // A round without rows is published too, as an empty batch, so listeners can count rounds.
    EXPECT_TRUE(batches.at(1).at(0).value<reader::InventoryBatch>().isEmpty());
    EXPECT_EQ(describe(batches.at(2).at(0).value<reader::InventoryBatch>()),
              QStringList{"E203//-63@0"});
    EXPECT_TRUE(reader->pendingResults().isEmpty());
}

// Without a start there is neither a run nor a field layout, so even the round end publishes
// nothing.
TEST_F(UhfContinuousTest, LinesBeforeAnySwitchesWereReadAreIgnored) {
    QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
    feed(lines({"+CINV: E200", "+CINVR: E200,1", "+CINV: <ROUND FINISHED, ANT=1>"}));
    EXPECT_EQ(batches.count(), 0);
    EXPECT_TRUE(reader->pendingResults().isEmpty());
}

TEST_F(UhfContinuousTest, ReportLinesKeepTheirAntennaUntilARoundEndOverwritesIt) {
    start("+INVS: 0,0,0,0");
    QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
    // Read as a "+CINV" line, "E200,3" would have one field too many and be dropped.
    feed(lines({"+CINVR: E200,3", "+CINVR: <NO TAGS FOUND>", "+CINV: E201"}));
    ASSERT_EQ(reader->pendingResults().size(), 2);
    // While the round is open the row holds the antenna of its own line.
    EXPECT_EQ(reader->pendingResults()[0]->lastAntenna, 3);
    EXPECT_EQ(batches.count(), 0);
    // The round end comes with another prefix than the rows and still closes their round: the
    // three kinds of line share one collection. Its antenna 4 replaces the 3 of E200.
    feed(lines({"+CMINV: <ROUND FINISHED, ANT=4>"}));
    ASSERT_EQ(batches.count(), 1);
    EXPECT_EQ(describe(batches.at(0).at(0).value<reader::InventoryBatch>()),
              (QStringList{"E200//0@4", "E201//0@4"}));
}

// The rows of the round the reader left unfinished reach the listeners when the stop has been
// answered, before it returns; lines after the stop, a later round end included, are nobody's.
TEST_F(UhfContinuousTest, StoppingHandsOnTheUnfinishedRoundAndEndsCollecting) {
    // The run is started the plain way in both passes, so this also shows that either stop method
    // ends it, and both send "AT+BINV".
    for (const bool mux : {false, true}) {
        SCOPED_TRACE(mux ? "multiplexed" : "plain");
        start("+INVS: 0,0,0,0");
        QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
        feed(lines({"+CINV: E200", "+CINVR: E201,3"}));
        // The reader may still send a tag line between the stop command and its OK. E202 arrives
        // that way and belongs to the unfinished round.
        on("AT+BINV", lines({"+CINV: E202", "OK"}));
        auto stop = mux ? reader->stopContinuousMuxInventory() : reader->stopContinuousInventory();
        EXPECT_EQ(failureFrom(std::move(stop)), none());
        ASSERT_EQ(batches.count(), 1);
        // No round end has set the antenna, so the plain rows keep 0 and the report row keeps the
        // 3 from its line.
        EXPECT_EQ(describe(batches.at(0).at(0).value<reader::InventoryBatch>()),
                  (QStringList{"E200//0@0", "E201//0@3", "E202//0@0"}));
        EXPECT_TRUE(reader->pendingResults().isEmpty());

        feed(lines(
            {"+CINV: E203", "+CMINV: E204", "+CINVR: E205,1", "+CINV: <ROUND FINISHED, ANT=1>"}));
        EXPECT_EQ(batches.count(), 1);
        EXPECT_TRUE(reader->pendingResults().isEmpty());
        // A stop with nothing collected hands on nothing.
        EXPECT_EQ(failureFrom(reader->stopContinuousInventory()), none());
        // The scripted answer to the stop still contains E202, but no run is on any more, so that
        // line is not collected either.
        EXPECT_EQ(batches.count(), 1);
    }
}

// A stop the reader refuses leaves the run on, rows and all; the next start begins empty, and
// so does a run after a start that failed.
TEST_F(UhfContinuousTest, AFailedStopKeepsTheRunAndEveryStartBeginsEmpty) {
    start("+INVS: 0,0,0,0");
    QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
    feed(lines({"+CINV: E200"}));
    on("AT+BINV", lines({"ERROR"}));
    // The refused stop publishes nothing and drops nothing; E200 is still waiting when E201 joins
    // it.
    EXPECT_EQ(failureFrom(reader->stopContinuousInventory()), readerError("Command failed with: "));
    feed(lines({"+CINV: E201"}));
    EXPECT_EQ(reader->pendingResults().size(), 2);

    start("+INVS: 0,0,0,0");
    // The rows of the earlier run are discarded by the new start, not published, which is why the
    // first batch below holds E202 alone.
    EXPECT_TRUE(reader->pendingResults().isEmpty());
    feed(lines({"+CINV: E202", "+CINV: <ROUND FINISHED, ANT=1>"}));
    ASSERT_EQ(batches.count(), 1);
    EXPECT_EQ(describe(batches.at(0).at(0).value<reader::InventoryBatch>()),
              QStringList{"E202//0@1"});

    feed(lines({"+CINV: E203"}));
    // The refused start brings a tag line in its own answer. Both this E204 and the E203 waiting
    // from the run before must be gone afterwards.
    on("AT+CINV", lines({"+CINV: E204", "ERROR"}));
    EXPECT_EQ(failureFrom(reader->startContinuousInventory()),
              readerError("Command failed with: "));
    EXPECT_TRUE(reader->pendingResults().isEmpty());
    feed(lines({"+CINV: E205", "+CINV: <ROUND FINISHED, ANT=1>"}));
    // The failed start has also ended the run before it, so the round end finds nothing to close
    // and the count stays at 1.
    EXPECT_EQ(batches.count(), 1);
}

// Lines a reader sends while no continuous inventory of ours runs are not collected, also once
// the switches are known from another inventory.
TEST_F(UhfContinuousTest, LinesOutsideARunAreIgnored) {
    on("AT+INVS?", lines({"+INVS: 0,0,0,0", "OK"}));
    on("AT+INV", lines({"+INV: E100", "OK"}));
    ASSERT_EQ(valueOf(reader->inventory()).size(), 1);
    // Makes sure the switches are known. Otherwise the lines below would be ignored for lack of a
    // layout, and the test would not show that the missing run is the reason.
    ASSERT_TRUE(reader->activeInvSettings());
    QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
    feed(lines({"+CINV: E200", "+CMINV: E201", "+CINVR: E202,2", "+CINV: <ROUND FINISHED, ANT=1>",
                "+CMINV: <ROUND FINISHED, ANT=2>"}));
    EXPECT_TRUE(reader->pendingResults().isEmpty());
    EXPECT_EQ(batches.count(), 0);
}

// A reader that never ends its round: every time the round holds the cap's number of rows they
// go on as one batch, nothing is lost, and the log says so once per run.
TEST_F(UhfContinuousTest, ARoundAtTheCapIsHandedOnAsItStandsWithOneWarningPerRun) {
    reader->setMaxRoundRows(3);
    const QString warning = QStringLiteral(
        "A continuous round reached 3 rows without its end; its rows are handed on in batches of "
        "that size");
    // The second pass shows that a new start brings the warning back, so it is once per run and
    // not once per reader.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        LogCapture log;
        start("+INVS: 0,0,0,0");
        QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
        // Seven rows with a cap of 3 give batches of 3, 3 and 1. Rows of all three prefixes count
        // toward the same cap. The first two batches leave before the round end, so their rows
        // have antenna 0 or that of their report line; only E7 gets the antenna 2.
        feed(lines({"+CINV: E1", "+CINV: E2", "+CINVR: E3,4", "+CINV: E4", "+CMINV: E5",
                    "+CINV: E6", "+CINV: E7", "+CINV: <ROUND FINISHED, ANT=2>"}));
        ASSERT_EQ(batches.count(), 3);
        EXPECT_EQ(describe(batches.at(0).at(0).value<reader::InventoryBatch>()),
                  (QStringList{"E1//0@0", "E2//0@0", "E3//0@4"}));
        EXPECT_EQ(describe(batches.at(1).at(0).value<reader::InventoryBatch>()),
                  (QStringList{"E4//0@0", "E5//0@0", "E6//0@0"}));
        EXPECT_EQ(describe(batches.at(2).at(0).value<reader::InventoryBatch>()),
                  QStringList{"E7//0@2"});
        EXPECT_EQ(LogCapture::lines().count(warning), 1)
            << LogCapture::lines().join('\n').toStdString();
        // Ends the run so that the next pass starts from a stopped reader.
        on("AT+BINV", lines({"OK"}));
        EXPECT_EQ(failureFrom(reader->stopContinuousInventory()), none());
    }
}

// The default cap holds the simulator's largest round whole.
TEST_F(UhfContinuousTest, TheDefaultCapHoldsAHundredThousandTagRound) {
    start("+INVS: 0,0,0,0");
    QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
    QByteArray round;
    for (int i = 0; i < 100'000; ++i) {
        // Counting up from 0x30000000 gives distinct EPCs of eight hexadecimal digits, which pass
        // the check for hexadecimal text.
        round += "+CINV: " + QByteArray::number(0x30000000 + i, 16) + "\r\n";
    }
    feed(round);
    // Had the cap been reached, a batch would have left by now.
    EXPECT_EQ(batches.count(), 0);
    feed(lines({"+CINV: <ROUND FINISHED, ANT=1>"}));
    ASSERT_EQ(batches.count(), 1);
    EXPECT_EQ(batches.at(0).at(0).value<reader::InventoryBatch>().size(), 100'000);
}

TEST_F(UhfContinuousTest, BadLinesAreDroppedWithoutHarm) {
    start("+INVS: 0,0,1,0");
    QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
    // With TID on, a "+CINV" line needs EPC and TID, and a "+CINVR" line an antenna after them.
    // The lines here have too few or too many fields, empty ones, or bytes that are not
    // hexadecimal digits.
    QByteArray garbage = lines({"+CINV", "+CINV:", "+CINV: ", "+CINV: ,,,,,,,,", "+CINV: E200",
                                "+CINV: E200,E280,-1,7", "+CINVR: E200", "+CINVR: ,,,,",
                                "+CMINV: :::", "+CINV: E2\xff\x80,\xfe"});
    // The length is given because the text holds a zero byte, at which a constructor without a
    // length would stop: 7 bytes of prefix, E2, the two control bytes, the comma and E2 make 14.
    garbage += QByteArray("+CINV: E2\0\x01,E2", 14) + "\r\n";
    feed(garbage);
    // A good row after the garbage shows that the parser has found its way back to the line
    // borders.
    feed(lines({"+CINV: E205,E285", "+CINV: <ROUND FINISHED, ANT=2>"}));
    ASSERT_EQ(batches.count(), 1);
    const QStringList rows = describe(batches.at(0).at(0).value<reader::InventoryBatch>());
    // Only lines with exactly the fields of the TID layout and hexadecimal EPC and TID become rows.
    EXPECT_EQ(rows, QStringList{"E205/E285/0@2"});
}

TEST_F(UhfContinuousTest, LinesWithBadValuesAreSkippedAndCountedInOneWarningPerRound) {
    start("+INVS: 0,1,0,0");
    QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
    const LogCapture log;
    QByteArray round;
    for (int i = 0; i < 1000; ++i) {
        round += "+CINV: E200,+70\r\n";
    }
    // The count of 1001 is the thousand lines with +70 and the report line with antenna 9. E203
    // with antenna 2 is accepted, and then takes the 1 of the round end.
    feed(round + lines({"+CINV: E201,-50", "+CINVR: E202,-51,9", "+CINVR: E203,-52,2",
                        "+CINV: <ROUND FINISHED, ANT=1>"}));
    ASSERT_EQ(batches.count(), 1);
    EXPECT_EQ(describe(batches.at(0).at(0).value<reader::InventoryBatch>()),
              (QStringList{"E201//-50@1", "E203//-52@1"}));
    EXPECT_EQ(skipWarnings(log),
              QStringList{"Skipped 1001 line(s) of the inventory round (first: RSSI not a number "
                          "from -128 to 0)"});

    // The count starts again with the next round; a round without bad lines says nothing.
    feed(lines({"+CINV: E204,-53", "+CINV: <ROUND FINISHED, ANT=7>", "+CINV: E205,-54",
                "+CINV: <ROUND FINISHED, ANT=2>"}));
    ASSERT_EQ(batches.count(), 3);
    EXPECT_EQ(describe(batches.at(1).at(0).value<reader::InventoryBatch>()),
              QStringList{"E204//-53@0"});
    EXPECT_EQ(skipWarnings(log).size(), 2);
    EXPECT_EQ(skipWarnings(log).last(),
              "Skipped 1 line(s) of the inventory round (first: antenna not one of the model's)");
}

TEST_F(UhfContinuousTest, MultiplexedStartWrapsEveryFailureAsAPlainReaderError) {
    const struct {
        const char* name;
        std::optional<QByteArray> reply;
        // A time-out arrives here as an ordinary reader error with a text, not as the time-out
        // kind that the plain start reports below.
        Failure failure;
    } cases[] = {
        {"accepted", lines({"OK"}), none()},
        {"refused", lines({"ERROR"}), readerError("Command failed with: ")},
        {"silent", std::nullopt, readerError("Command timed out!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeReader(std::make_unique<TestUhfSettings>());
        script.clear();
        silent.clear();
        on("AT+INVS?", lines({"+INVS: 0,0,0,0", "OK"}));
        if (c.reply) {
            on("AT+CMINV", *c.reply);
        } else {
            timeOut("AT+CMINV");
        }
        EXPECT_EQ(failureFrom(reader->startContinuousMuxInventory()), c.failure);
        EXPECT_EQ(sent(), (QStringList{"AT+INVS?", "AT+CMINV"}));
    }
    // The plain start keeps the kind of a time-out.
    timeOut("AT+CINV");
    // Uses the reader of the last case, whose switch query is still scripted, so that the silence
    // hits "AT+CINV" itself.
    EXPECT_EQ(failureFrom(reader->startContinuousInventory()), timedOut());
}

TEST_F(UhfContinuousTest, MultiplexedRoundsArriveAsCminvLines) {
    on("AT+INVS?", lines({"+INVS: 0,0,0,0", "OK"}));
    on("AT+CMINV", lines({"OK"}));
    ASSERT_EQ(failureFrom(reader->startContinuousMuxInventory()), none());
    QSignalSpy batches(reader.get(), &reader::Reader::batchReceived);
    // The multiplexed run publishes one batch per antenna's round, by the same path as the plain
    // one.
    feed(lines({"+CMINV: E200", "+CMINV: <ROUND FINISHED, ANT=1>", "+CMINV: E201",
                "+CMINV: <ROUND FINISHED, ANT=2>"}));
    ASSERT_EQ(batches.count(), 2);
    EXPECT_EQ(describe(batches.at(0).at(0).value<reader::InventoryBatch>()),
              QStringList{"E200//0@1"});
    EXPECT_EQ(describe(batches.at(1).at(0).value<reader::InventoryBatch>()),
              QStringList{"E201//0@2"});
}

}  // namespace
}  // namespace tagbench::test
