/*
 * Drives a ParserAt over a FakeTransport to check how received bytes become lines, and lines
 * become events, responses and the end of a command. A test starts sendCommand, which writes at
 * once and returns a waiting task, then injects the reply and awaits the exit code. A line goes to
 * a matching registered event first; otherwise OK or ERROR ends the pending command, and other
 * lines go to its matching responses or are dropped. One command can be pending at a time.
 * Injected bytes are heard only while the parser is connected, which the shared fixture sees to in
 * SetUp.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

#include <qcoro/qcorotimer.h>

#include "reader/parser/parser.h"
#include "reader/reader_exceptions.h"
#include "support/fake_transport.h"
#include "support/task_outcome.h"

namespace tagbench {
namespace {

using test::FakeTransport;

// Collects what a handler is given.
struct Collected {
    QStringList lines;
    // The handler points back to this object, so nothing that matches it may be injected once the
    // object has gone out of scope, and the object must not be moved after handing it out.
    std::function<void(const QString&)> handler() {
        return [this](const QString& line) { lines << line; };
    }
};

// The message of the ParserException a task ends with, or "(no failure)".
template <typename T>
QString parserFailureOf(QCoro::Task<T>& task) {
    const std::exception_ptr failure = test::failureOf(task);
    // Checked before the rethrow, because a null exception_ptr must not be rethrown. The text in
    // brackets lets the caller's comparison fail readably.
    if (!failure) {
        return QStringLiteral("(no failure)");
    }
    try {
        std::rethrow_exception(failure);
    } catch (const reader::ParserException& e) {
        // Checks on the way that the text form is the message with "Exception: " in front.
        EXPECT_EQ(e.toString(), QStringLiteral("Exception: ") + e.message());
        return e.message();
    } catch (...) {
        return QStringLiteral("(another failure)");
    }
}

class ParserAtTest : public ::testing::Test {
protected:
    // Without the connect the parser would not hear what the tests inject. A failed ASSERT in
    // SetUp keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(QCoro::waitFor(parser.connect())); }

    // Declared before the parser, which holds a pointer to it, so that it is destroyed after the
    // parser.
    FakeTransport transport;
    reader::ParserAt parser{&transport};
};

TEST_F(ParserAtTest, WritesTheCommandAndOneCarriageReturnAsOneWrite) {
    // The task runs up to its first wait as soon as it is created, so the write can be checked
    // before anything is awaited.
    auto task = parser.sendCommand(QStringLiteral("AT+MOD?"), 1000, {});
    ASSERT_EQ(transport.writes().size(), 1);
    EXPECT_EQ(transport.writes().first(), QByteArray("AT+MOD?\r"));
    transport.inject("OK\r\n");
    EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::ok);
}

TEST_F(ParserAtTest, WritesOneBytePerCharacterKeepingTheLowEightBits) {
    // U+00E9 fits a byte and is sent as E9. U+01B0 does not, and only its low byte B0 is sent,
    // with neither a replacement character nor a second byte.
    const QString command = QStringLiteral("AT+X=") + QChar(0xE9) + QChar(0x1B0);
    auto task = parser.sendCommand(command, 0, {});
    EXPECT_EQ(transport.allWritten(), QByteArray("AT+X=\xE9\xB0\r"));
    transport.inject("OK\r");
    EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::ok);
}

// One reply for a command with the responses "+MOD" and "+INV", delivered whole and in chunks
// of every small size, so that each terminator also straddles a chunk boundary.
struct ReplyCase {
    const char* name;
    QByteArray reply;
    // The texts each handler must have been given, in order and without the prefix and its ": ".
    QStringList modLines;
    QStringList invLines;
    reader::CmdExitCode code;
};

class ParserAtReplyTest : public ParserAtTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ParserAtReplyTest, HandsResponseTextsOverAndEndsOnTheTerminatingLine) {
    const ReplyCase& c = GetParam();
    // A size of 1 parts every CR from its LF, and 4096 delivers these short replies whole. The
    // parser stays the same for all five passes, so a byte left over from one pass would show up
    // in the next.
    for (int chunkSize : {1, 2, 3, 5, 4096}) {
        SCOPED_TRACE(chunkSize);
        Collected mod;
        Collected inv;
        auto task = parser.sendCommand(
            QStringLiteral("AT+MOD?"), 2000,
            {{QStringLiteral("+MOD"), mod.handler()}, {QStringLiteral("+INV"), inv.handler()}});
        transport.injectSplit(c.reply, chunkSize);
        EXPECT_EQ(QCoro::waitFor(task), c.code);
        EXPECT_EQ(mod.lines, c.modLines);
        EXPECT_EQ(inv.lines, c.invLines);
    }
}

// A response is chosen by the start of the line, but what is removed is the first "prefix: "
// anywhere in it. So "+INVS: 1" matches +INV and stays whole, while "+MODE+MOD: x" matches +MOD
// and becomes "+MODEx". Final words must match exactly: "OK ", "ok" and " ERROR" do not end the
// command. In the Latin-1 case the literal is broken after \xB0 because the C behind it would be
// read as another hexadecimal digit, and the zero byte is appended separately because a plain
// literal would end there.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParserAtReplyTest,
    ::testing::Values(
        ReplyCase{
            "ResponseThenOk", "+MOD: ISO15\r\nOK\r\n", {"ISO15"}, {}, reader::CmdExitCode::ok},
        ReplyCase{"ErrorAlone", "ERROR\r\n", {}, {}, reader::CmdExitCode::error},
        ReplyCase{"CrLfAndCrLfMixed",
                  "+MOD: A\r+MOD: B\n+MOD: C\r\nOK\r",
                  {"A", "B", "C"},
                  {},
                  reader::CmdExitCode::ok},
        ReplyCase{"NoTrimmingOfTerminators",
                  "OK \r\nok\r\n ERROR\r\nError\r\nERROR\r\n",
                  {},
                  {},
                  reader::CmdExitCode::error},
        ReplyCase{"PrefixWithoutColonBlankGivesTheWholeLine",
                  "+INVS: 1\r\n+INV: E200\r\nOK\r\n",
                  {},
                  {"+INVS: 1", "E200"},
                  reader::CmdExitCode::ok},
        ReplyCase{"OnlyTheFirstColonBlankIsRemoved",
                  "+INV: a: +INV: b\r\nOK\r\n",
                  {},
                  {"a: +INV: b"},
                  reader::CmdExitCode::ok},
        ReplyCase{"ColonBlankNeedNotBeAtTheStart",
                  "+MODE+MOD: x\r\nOK\r\n",
                  {"+MODEx"},
                  {},
                  reader::CmdExitCode::ok},
        ReplyCase{"EmptyLinesAreDropped",
                  "\r\r\n\n+MOD: A\r\r\nOK\r\n",
                  {"A"},
                  {},
                  reader::CmdExitCode::ok},
        ReplyCase{"CaseSensitivePrefixes",
                  "+mod: x\r\n+MOD: y\r\nOK\r\n",
                  {"y"},
                  {},
                  reader::CmdExitCode::ok},
        ReplyCase{
            "BytesAboveAsciiAreLatin1",
            "+MOD: 25\xB0"
            "C \xFF\x80\r\nOK\r\n",
            {QStringLiteral("25") + QChar(0xB0) + QStringLiteral("C ") + QChar(0xFF) + QChar(0x80)},
            {},
            reader::CmdExitCode::ok},
        ReplyCase{"NulBytesStayInTheLine",
                  QByteArray("+MOD: a") + '\0' + "b\r\nOK\r\n",
                  {QString::fromLatin1("a\0b", 3)},
                  {},
                  reader::CmdExitCode::ok}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParserAtTest, SplitsLinesAtCrLfAndCrLfAcrossChunks) {
    // An event with the empty prefix sees every line, so it shows the framing as it is.
    Collected all;
    parser.registerEvent({QString(), all.handler()});
    // CR ends the line at once, without waiting for an LF. The LF that opens the next chunk
    // belongs to it, so the result is two lines and not an empty third.
    transport.inject("OK\r");
    transport.inject("\nOK\r\n");
    EXPECT_EQ(all.lines, QStringList({"OK", "OK"}));

    all.lines.clear();
    // Gives a, empty, b, empty, c, empty. The two CRs, the two LFs and the second CR LF each close
    // an empty line, and d is held back because nothing has ended it yet.
    transport.inject("a\r\rb\n\nc\r\n\r\nd");
    EXPECT_EQ(all.lines, QStringList({"a", "", "b", "", "c", ""}));
    // Completes the held d to "de", so text is carried over from one chunk to the next.
    transport.inject("e\n");
    EXPECT_EQ(all.lines.last(), QStringLiteral("de"));
}

TEST_F(ParserAtTest, AllMatchingResponsesAreCalledInListOrder) {
    // One line runs both +INV handlers: the list is not left at the first match, unlike events,
    // where a line goes to a single one.
    QStringList calls;
    auto task = parser.sendCommand(
        QStringLiteral("AT+INV"), 1000,
        {{QStringLiteral("+INV"), [&](const QString& t) { calls << "first:" + t; }},
         {QStringLiteral("+HBT"), [&](const QString& t) { calls << "other:" + t; }},
         {QStringLiteral("+INV"), [&](const QString& t) { calls << "second:" + t; }}});
    transport.inject("+INV: E2801160\r\nOK\r\n");
    EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::ok);
    EXPECT_EQ(calls, QStringList({"first:E2801160", "second:E2801160"}));
}

TEST_F(ParserAtTest, EventsWinOverTerminationAndResponses) {
    Collected cinv;
    Collected cinvr;
    Collected okEvent;
    Collected response;
    // Both prefixes fit "+CINVR: ROUND FINISHED", and the event registered first takes it. A
    // longer prefix must therefore be registered before a shorter one it begins with if it is to
    // see its lines. Events get the whole line, prefix included, where responses get the text
    // after it.
    parser.registerEvent({QStringLiteral("+CINV"), cinv.handler()});
    parser.registerEvent({QStringLiteral("+CINVR"), cinvr.handler()});

    auto task = parser.sendCommand(QStringLiteral("AT+CINV"), 2000,
                                   {{QStringLiteral("+CINV"), response.handler()}});
    transport.inject("+CINV: 3000E200,-61\r\n+CINVR: ROUND FINISHED\r\n");
    EXPECT_EQ(cinv.lines, QStringList({"+CINV: 3000E200,-61", "+CINVR: ROUND FINISHED"}));
    EXPECT_TRUE(cinvr.lines.isEmpty());
    EXPECT_TRUE(response.lines.isEmpty());

    // An event whose prefix matches "OK" takes the line: the command is not finished by it.
    parser.registerEvent({QStringLiteral("O"), okEvent.handler()});
    transport.inject("OK\r\n");
    EXPECT_EQ(okEvent.lines, QStringList({"OK"}));
    EXPECT_TRUE(parser.hasPendingCommand());
    // ERROR does not begin with O, so the event lets it pass and it ends the command that OK could
    // not.
    transport.inject("ERROR\r\n");
    EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::error);
}

TEST_F(ParserAtTest, EventsAreHandledWithNoCommandPendingAndOtherLinesDropped) {
    Collected hbt;
    parser.registerEvent({QStringLiteral("+HBT"), hbt.handler()});
    // Only the two +HBT lines have a taker. The response line, OK and ERROR find no command and
    // must leave no trace.
    transport.inject("+HBT\r\n+INV: E200\r\nOK\r\nERROR\r\n+HBT: 2\r\n");
    EXPECT_EQ(hbt.lines, QStringList({"+HBT", "+HBT: 2"}));
    EXPECT_FALSE(parser.hasPendingCommand());
}

TEST_F(ParserAtTest, ASecondCommandFailsAtOnceAndLeavesTheFirstAlone) {
    Collected mod;
    auto first = parser.sendCommand(QStringLiteral("AT+MOD?"), 2000,
                                    {{QStringLiteral("+MOD"), mod.handler()}});
    // Refused before anything is written, so the task is ready at once and the first command keeps
    // its handlers and its answer.
    auto second = parser.sendCommand(QStringLiteral("AT+PWR?"), 2000, {});
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(parserFailureOf(second), QStringLiteral("Another command is already running!"));
    EXPECT_EQ(transport.writes(), QList<QByteArray>({"AT+MOD?\r"}));

    transport.inject("+MOD: ISO15\r\nOK\r\n");
    EXPECT_EQ(QCoro::waitFor(first), reader::CmdExitCode::ok);
    EXPECT_EQ(mod.lines, QStringList({"ISO15"}));
}

TEST_F(ParserAtTest, AFailedWriteFailsTheCommandAndFreesTheSlot) {
    // A write that returns false becomes a ParserException, and the slot is given back; otherwise
    // the next command would be refused as a second one.
    transport.setWriteResult(false);
    auto failed = parser.sendCommand(QStringLiteral("AT+MOD?"), 1000, {});
    EXPECT_TRUE(failed.isReady());
    EXPECT_EQ(parserFailureOf(failed), QStringLiteral("Sending command failed!"));
    EXPECT_FALSE(parser.hasPendingCommand());

    // The result is set back to true so that only the exception makes the second write fail.
    transport.setWriteResult(true);
    transport.setWriteThrows(true);
    auto thrown = parser.sendCommand(QStringLiteral("AT+MOD?"), 1000, {});
    const std::exception_ptr failure = test::failureOf(thrown);
    ASSERT_TRUE(failure);
    // The transport's own exception reaches the caller unchanged instead of being turned into a
    // ParserException.
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
    EXPECT_FALSE(parser.hasPendingCommand());

    transport.setWriteThrows(false);
    auto next = parser.sendCommand(QStringLiteral("AT+MOD?"), 1000, {});
    transport.inject("OK\r\n");
    EXPECT_EQ(QCoro::waitFor(next), reader::CmdExitCode::ok);
}

TEST_F(ParserAtTest, TimesOutAndALateTerminatorFinishesOnlyTheNextCommand) {
    QElapsedTimer clock;
    clock.start();
    auto silent = parser.sendCommand(QStringLiteral("AT+INV"), 40, {});
    // A time-out is returned as an exit code and not thrown, so callers have to check for it.
    EXPECT_EQ(QCoro::waitFor(silent), reader::CmdExitCode::timeout);
    EXPECT_GE(clock.elapsed(), 40);
    EXPECT_FALSE(parser.hasPendingCommand());

    transport.inject("+INV: late\r\nOK\r\n");  // nothing pending: dropped

    Collected inv;
    auto next =
        parser.sendCommand(QStringLiteral("AT+INV"), 0, {{QStringLiteral("+INV"), inv.handler()}});
    // Nothing in a line says which command it answers. The same late reply that was dropped a
    // moment ago is taken as the answer of the new command once that one is pending.
    transport.inject("+INV: late again\r\nOK\r\n");
    EXPECT_EQ(QCoro::waitFor(next), reader::CmdExitCode::ok);
    EXPECT_EQ(inv.lines, QStringList({"late again"}));
}

TEST_F(ParserAtTest, ATimeOutOfZeroOrLessStartsNoTimer) {
    for (int timeout : {0, -5}) {
        SCOPED_TRACE(timeout);
        auto task = parser.sendCommand(QStringLiteral("AT+INV"), timeout, {});
        // Runs the event loop for a while, so that a timer started by mistake for 0 or -5 would
        // fire and make the task ready.
        QTest::qWait(60);
        EXPECT_FALSE(task.isReady());
        transport.inject("OK\r\n");
        EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::ok);
    }
}

TEST_F(ParserAtTest, AReplyHandledWhileWritingLeavesNoTimerBehind) {
    // Answer inside write, before sendCommand would arm the timer of its command.
    QObject::connect(&transport, &FakeTransport::written, &transport,
                     [this](const QByteArray& bytes) {
                         // Answers this one command alone; replying to AT+SLOW too would finish it
                         // before its wait is tested.
                         if (bytes == "AT+FAST\r") {
                             transport.inject("OK\r\n");
                         }
                     });
    auto fast = parser.sendCommand(QStringLiteral("AT+FAST"), 30, {});
    EXPECT_EQ(QCoro::waitFor(fast), reader::CmdExitCode::ok);

    // A stray timer of the first command would end this one with a time-out.
    auto slow = parser.sendCommand(QStringLiteral("AT+SLOW"), 0, {});
    // The 60 ms outlast the 30 ms of the first command, so its timer would have fired by now if it
    // had been left running.
    QTest::qWait(60);
    EXPECT_FALSE(slow.isReady());
    transport.inject("OK\r\n");
    EXPECT_EQ(QCoro::waitFor(slow), reader::CmdExitCode::ok);
}

TEST_F(ParserAtTest, FinishCommandCompletesThePendingCommandOnce) {
    auto task = parser.sendCommand(QStringLiteral("AT+INV"), 0, {});
    // The first call settles the code. The second finds no pending command and must neither change
    // the result nor fail.
    parser.finishCommand(reader::CmdExitCode::error);
    parser.finishCommand(reader::CmdExitCode::ok);  // nothing pending any more
    EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::error);
}

TEST_F(ParserAtTest, AFailingHandlerDoesNotStopTheLinesAfterIt) {
    Collected after;
    // The exception is thrown while lines are being handed out. The three lines below come in one
    // chunk, so the +HBT event and the OK are reached only if the failure is contained to its own
    // line.
    parser.registerEvent(
        {QStringLiteral("+BAD"), [](const QString&) { throw std::runtime_error("bad line"); }});
    parser.registerEvent({QStringLiteral("+HBT"), after.handler()});
    auto task = parser.sendCommand(QStringLiteral("AT+INV"), 1000, {});
    transport.inject("+BAD: 1\r\n+HBT\r\nOK\r\n");
    EXPECT_EQ(after.lines, QStringList({"+HBT"}));
    EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::ok);
}

TEST_F(ParserAtTest, ALineThatNeverEndsIsDroppedAndTheNextLineIsHandled) {
    Collected junk;
    Collected mod;
    // Would receive the long line if it were ever handed on, whole or in part, so an empty list
    // proves that it was dropped.
    parser.registerEvent({QStringLiteral("\x7F"), junk.handler()});
    auto task = parser.sendCommand(QStringLiteral("AT+MOD?"), 2000,
                                   {{QStringLiteral("+MOD"), mod.handler()}});
    // A boot loader streaming bytes without line ends: 1 MiB in 4 KiB chunks.
    const QByteArray noise(4096, '\x7F');
    for (int i = 0; i < 256; ++i) {
        transport.inject(noise);
    }
    // The first line end closes the endless line, and reading starts anew behind it. The dropped
    // bytes do not fail the pending command either.
    transport.inject("\r\n+MOD: ISO15\r\nOK\r\n");
    EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::ok);
    EXPECT_TRUE(junk.lines.isEmpty());
    EXPECT_EQ(mod.lines, QStringList({"ISO15"}));
}

// The message of the ReaderException a task ends with, or what else became of it.
template <typename T>
QString readerFailureOf(QCoro::Task<T>& task) {
    // The same pattern as parserFailureOf, but it accepts a ReaderException, the type in which a
    // passed limit is reported.
    const std::exception_ptr failure = test::failureOf(task);
    if (!failure) {
        return QStringLiteral("(no failure)");
    }
    try {
        std::rethrow_exception(failure);
    } catch (const reader::ReaderException& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("(another failure)");
    }
}

// An answer that passes its limits fails its command at once, with a line naming the command
// (never its arguments) and the limit. Its handlers see nothing past the limit, the rest of the
// answer finds no command, and the next command runs as usual.
TEST_F(ParserAtTest, AnAnswerPastItsLimitsFailsTheCommandAtOnce) {
    // The limits are lines, then bytes. With 3 lines A, B and the unrelated X are counted, and D,
    // the fourth, fails the command, so the handler has seen A and B. Each of the longer lines has
    // 16 bytes without its line end: with a limit of 20 the second brings the total to 32 and
    // fails, while {2, 32} is met exactly and passes. The final OK is not counted, or that last
    // case would fail.
    const struct {
        const char* name;
        reader::AnswerLimits limits;
        const char* command;
        QByteArray answer;
        QStringList handled;
        QString failure;
    } cases[] = {
        {"lines, those of no response counted too",
         {3, 1000},
         "AT+INV",
         "+INV: A\r\n+INV: B\r\n+X: C\r\n+INV: D\r\n+INV: E\r\n",
         {"A", "B"},
         "Answer to AT+INV too long: more than 3 lines"},
        {"bytes",
         {100, 20},
         "AT+INV",
         "+INV: 0123456789\r\n+INV: 0123456789\r\n",
         {"0123456789"},
         "Answer to AT+INV too long: more than 20 bytes"},
        {"arguments left out",
         {1, 1000},
         "AT+INV=secret,1",
         "+INV: a\r\n+INV: b\r\n",
         {"a"},
         "Answer to AT+INV too long: more than 1 lines"},
        {"just at the limits",
         {2, 32},
         "AT+INV",
         "+INV: 0123456789\r\n+INV: 0123456789\r\n",
         {"0123456789", "0123456789"},
         "(no failure)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        parser.setAnswerLimits(c.limits);
        Collected inv;
        auto task = parser.sendCommand(QString::fromLatin1(c.command), 30,
                                       {{QStringLiteral("+INV"), inv.handler()}});
        transport.inject(c.answer);
        const bool failed = c.failure != QStringLiteral("(no failure)");
        // Read right after inject, without running the event loop: the slot is already free when
        // the line past the limit has been handled.
        EXPECT_EQ(parser.hasPendingCommand(), !failed);
        // After a failure this is the rest of the same answer. "more" must not turn up among the
        // handled texts, and its OK must not end anything.
        transport.inject(failed ? "+INV: more\r\nOK\r\n" : "OK\r\n");
        EXPECT_EQ(readerFailureOf(task), c.failure);
        EXPECT_EQ(inv.lines, c.handled);

        // No timer of the failed command is left to end the next one.
        Collected mod;
        auto next = parser.sendCommand(QStringLiteral("AT+MOD?"), 0,
                                       {{QStringLiteral("+MOD"), mod.handler()}});
        // Twice the 30 ms of the command before, so a timer left over from it would end this one,
        // which has no timer itself.
        QTest::qWait(60);
        EXPECT_FALSE(next.isReady());
        transport.inject("+MOD: ISO15\r\nOK\r\n");
        EXPECT_EQ(QCoro::waitFor(next), reader::CmdExitCode::ok);
        EXPECT_EQ(mod.lines, QStringList{"ISO15"});
    }
}

// The largest real answer, an inventory of the simulator's whole 100,000-tag population with
// TID and RSSI, stays well inside the default limits.
TEST_F(ParserAtTest, TheDefaultLimitsHoldTheLargestRealAnswer) {
    int handled = 0;
    // No time-out is set, so a slow machine cannot end the command early.
    auto task =
        parser.sendCommand(QStringLiteral("AT+INV"), 0,
                           {{QStringLiteral("+INV"), [&handled](const QString&) { ++handled; }}});
    QByteArray answer;
    const QByteArray tid = "E2801160" + QByteArray(16, '0');
    for (int i = 0; i < 100'000; ++i) {
        // Each line has 59 bytes without its end: 6 for the prefix, 24 for the padded number with
        // 3034 in front, 1 for the comma, 24 for tid and 4 for ",-61". The default limits must
        // therefore allow 100,000 lines and 5,900,000 bytes, here even in a single chunk.
        answer += "+INV: 3034" + QByteArray::number(i, 16).rightJustified(20, '0') + ',' + tid +
                  ",-61\r\n";
    }
    transport.inject(answer + "OK\r\n");
    EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::ok);
    EXPECT_EQ(handled, 100'000);
}

TEST(ParserAtConnectTest, FailsWhenTheTransportIsAlreadyOpenWithoutTouchingIt) {
    FakeTransport transport;
    // Opened by the test itself, which is the one connect call counted at the end; the parser must
    // refuse without adding another.
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    reader::ParserAt parser(&transport);
    auto task = parser.connect();
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(parserFailureOf(task), QStringLiteral("Already connected"));
    EXPECT_EQ(transport.connectCalls(), 1);
}

TEST(ParserAtConnectTest, HandsItsErrorCallbackToTheTransportForSocketErrors) {
    FakeTransport transport;
    // Set before the parser connects, so the test fails if connecting adds to or keeps the old
    // handler instead of replacing it.
    transport.setOnSocketException(
        [](const device::CommError&) { ADD_FAILURE() << "stale handler"; });
    reader::ParserAt parser(&transport);
    QStringList errors;
    ASSERT_TRUE(
        QCoro::waitFor(parser.connect([&](const device::CommError& e) { errors << e.message; })));
    transport.raiseSocketError(
        device::CommError{QStringLiteral("Connection reset by peer"), 104, {}});
    EXPECT_EQ(errors, QStringList({"Connection reset by peer"}));
}

TEST(ParserAtConnectTest, AFailedConnectReturnsFalseAndListensToNothing) {
    FakeTransport transport;
    transport.setConnectResult(false);
    reader::ParserAt parser(&transport);
    Collected all;
    parser.registerEvent({QString(), all.handler()});
    QStringList errors;
    EXPECT_FALSE(
        QCoro::waitFor(parser.connect([&](const device::CommError& e) { errors << e.message; })));
    // A failed connect is reported both ways, by the false result and by one call of the error
    // callback.
    EXPECT_EQ(errors.size(), 1);
    // The event has the empty prefix and would take any line, so the empty list shows that the
    // parser is not listening.
    transport.inject("+HBT\r\n");
    EXPECT_TRUE(all.lines.isEmpty());
}

TEST(ParserAtConnectTest, DisconnectStopsListeningAndLeavesAPendingCommandToItsTimer) {
    FakeTransport transport;
    reader::ParserAt parser(&transport);
    Collected all;
    parser.registerEvent({QStringLiteral("+HBT"), all.handler()});
    ASSERT_TRUE(QCoro::waitFor(parser.connect()));
    // The second line is cut off on purpose, so the parser holds "+HBT: hel" when it is
    // disconnected.
    transport.inject("+HBT: 1\r\n+HBT: hel");

    auto untimed = parser.sendCommand(QStringLiteral("AT+INV"), 0, {});
    QCoro::waitFor(parser.disconnect());
    EXPECT_EQ(transport.disconnectCalls(), 1);
    // Would complete the held line and end the command if the parser were still listening.
    transport.inject("lo\r\nOK\r\n");
    EXPECT_EQ(all.lines, QStringList({"+HBT: 1"}));
    // Lets the event loop run before the check, so an ending merely queued by the disconnect would
    // be noticed.
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(20)));
    EXPECT_FALSE(untimed.isReady());

    // Reconnected, the half line held from before is gone; the untimed command still waits.
    ASSERT_TRUE(QCoro::waitFor(parser.connect()));
    // The leading line end would turn a kept "+HBT: hel" into an event of its own. The OK then
    // ends the command sent before the disconnect, since the reconnect leaves it pending.
    transport.inject("\r\n+HBT: 2\r\nOK\r\n");
    EXPECT_EQ(all.lines, QStringList({"+HBT: 1", "+HBT: 2"}));
    EXPECT_EQ(QCoro::waitFor(untimed), reader::CmdExitCode::ok);

    auto timed = parser.sendCommand(QStringLiteral("AT+INV"), 30, {});
    QCoro::waitFor(parser.disconnect());
    // Disconnecting does not stop the timer, so a command with a time-out still comes to an end
    // without a connection.
    EXPECT_EQ(QCoro::waitFor(timed), reader::CmdExitCode::timeout);
}

TEST(ParserAtLifetimeTest, DestroyingTheParserEndsItsPendingCommandAsTimedOut) {
    // With no timer, and with one far longer than the test, the time-out code can come only from
    // the destruction.
    for (const int timeoutMs : {0, 60000}) {
        FakeTransport transport;
        auto parser = std::make_unique<reader::ParserAt>(&transport);
        ASSERT_TRUE(QCoro::waitFor(parser->connect()));
        // A caller one level up, as every reader operation is; its frame must end too.
        auto caller = [](reader::ParserAt& p, int ms) -> QCoro::Task<reader::CmdExitCode> {
            // The parser is passed as a reference that dangles after the reset, so this coroutine
            // may use it only before it is suspended. Its parameters live in its own frame and not
            // in the lambda.
            co_return co_await p.sendCommand(QStringLiteral("AT+INV"), ms, {});
        };
        auto task = caller(*parser, timeoutMs);
        parser.reset();
        // Destroying the parser does not resume the caller on the spot; that happens in the next
        // turn of the event loop, so no caller's code runs inside the destructor.
        EXPECT_FALSE(task.isReady());
        QCoreApplication::processEvents();
        // An ASSERT, because waiting for a task that nothing can finish any more would hang the
        // test.
        ASSERT_TRUE(task.isReady());
        EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::timeout);
    }
}

TEST(ParserAtLifetimeTest, ACommandFinishedJustBeforeTheParserGoesStillReturnsItsCode) {
    FakeTransport transport;
    auto parser = std::make_unique<reader::ParserAt>(&transport);
    ASSERT_TRUE(QCoro::waitFor(parser->connect()));
    auto caller = [](reader::ParserAt& p) -> QCoro::Task<reader::CmdExitCode> {
        co_return co_await p.sendCommand(QStringLiteral("AT+INV"), 0, {});
    };
    auto task = caller(*parser);
    // The answer and the end of the parser's owner come in one turn of the event loop.
    transport.inject("OK\r\n");
    // No events are processed between the OK and this line. The code already settled must outlive
    // the parser and must not be overwritten by the time-out that destruction gives to a pending
    // command.
    parser.reset();
    QCoreApplication::processEvents();
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(QCoro::waitFor(task), reader::CmdExitCode::ok);
}

}  // namespace
}  // namespace tagbench
