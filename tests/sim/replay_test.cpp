// Replaying a recorded dialogue: answers from the trace, masked secrets as wildcards, the reader's
// own lines at their recorded offsets (or at once), departures answered ERROR and reported.

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "sim_process.h"
#include "support/hostile_files.h"

using namespace tagbench::simtest;

namespace {

// A trace as the program writes it: a header, then the dialogue.
constexpr const char* kTrace = R"({"program": "tagbench-cli", "version": "3.0.0", "reader": null}
{"t": 0.000, "dir": "rx", "line": "+HBT"}
{"t": 0.010, "dir": "tx", "line": "AT"}
{"t": 0.012, "dir": "rx", "line": "OK"}
{"t": 0.020, "dir": "tx", "line": "AT+KILL=********,E200"}
{"t": 0.022, "dir": "rx", "line": "+KILL: E200,OK"}
{"t": 0.023, "dir": "rx", "line": "OK"}
{"t": 0.030, "dir": "tx", "line": "AT+CINV"}
{"t": 0.031, "dir": "rx", "line": "OK"}
{"t": 0.330, "dir": "rx", "line": "+CINV: E2001\u00b0"}
{"t": 0.430, "dir": "rx", "line": "+CINV: ROUND FINISHED"}
{"t": 0.500, "dir": "tx", "line": "AT+BINV"}
{"t": 0.501, "dir": "rx", "line": "+CINV: E2002"}
{"t": 0.502, "dir": "rx", "line": "OK"}
)";

// Gives each test its own copy of kTrace in a temporary folder. The test itself calls open(),
// because the options differ between tests and the trace must be on disk before the simulator
// starts.
class ReplayTest : public ::testing::Test {
protected:
    // The file is closed when it goes out of scope here, which flushes the trace before any
    // simulator reads it.
    void SetUp() override {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kTrace);
    }

    QString path() const { return folder.filePath(QStringLiteral("trace.jsonl")); }

    // Names no listener, so SimProcess::start() adds one on a free loopback port.
    bool open(QStringList extra = {}) {
        return session.open(QStringList{"--replay", path()} + extra);
    }

    // Standard error of the simulator once it contains `text` (or what came within the wait).
    QByteArray stderrWith(const QByteArray& text) {
        // The result is dropped on purpose: after a time-out the caller's own check fails and
        // shows the text that did arrive.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                // Reading drains the process buffer, so the pieces are collected in m_err. A later
                // call therefore still sees earlier reports and must wait for text that those do
                // not contain.
                m_err += session.sim.process().readAllStandardError();
                return m_err.contains(text);
            },
            kWaitMs));
        return m_err;
    }

    // Declared before the session so that it is destroyed after it: the simulator is stopped
    // before its trace is deleted.
    QTemporaryDir folder;
    SimSession session;
    QByteArray m_err;
};

// Follows kTrace from start to end. The commands must come in the recorded order, because each is
// compared with the next "tx" line.
TEST_F(ReplayTest, AnswersFromTheTraceAndSendsTheReadersOwnLinesAtTheirOffsets) {
    ASSERT_TRUE(open());
    // This line is recorded before the first "tx", so it arrives without any command.
    EXPECT_EQ(session.client.nextLine(), QByteArray("+HBT"));
    EXPECT_EQ(session.client.command("AT"), QList<QByteArray>{"OK"});
    // The masked password stands for any password of its length.
    EXPECT_EQ(session.client.command("AT+KILL=DEADBEEF,E200"),
              (QList<QByteArray>{"+KILL: E200,OK", "OK"}));
    // Started before the command is sent, so the time measured cannot be shorter than the
    // simulator's own wait.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(session.client.command("AT+CINV"), QList<QByteArray>{"OK"});
    EXPECT_EQ(session.client.nextLine(), QByteArray("+CINV: E2001\xB0"));
    // Recorded 0.3 s after the command (a coarse timer may fire a little early).
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(session.client.nextLine(), QByteArray("+CINV: ROUND FINISHED"));
    // Recorded at 0.430 s for a command at 0.030 s, which makes 400 ms, less 50 ms of tolerance.
    EXPECT_GE(clock.elapsed(), 350);
    // E2002 is recorded between this command and its OK, so it belongs to the answer although it
    // looks like a line of the round.
    EXPECT_EQ(session.client.command("AT+BINV"), (QList<QByteArray>{"+CINV: E2002", "OK"}));
    EXPECT_FALSE(session.sim.process().readAllStandardError().contains("departs"));
}

TEST_F(ReplayTest, FastReplaySendsTheReadersOwnLinesRightAfterTheAnswer) {
    ASSERT_TRUE(open({"--replay-fast"}));
    EXPECT_EQ(session.client.nextLine(), QByteArray("+HBT"));
    // This command and the next only move the trace forward to AT+CINV; sent earlier, that one
    // would depart from the trace.
    session.client.command("AT");
    session.client.command("AT+KILL=00000000,E200");
    QElapsedTimer clock;
    clock.start();
    session.client.send("AT+CINV");
    // command() would stop at the OK and leave the two round lines unread.
    const auto lines = session.client.until(
        [](const QByteArray& line) { return line == "+CINV: ROUND FINISHED"; });
    EXPECT_EQ(lines, (QList<QByteArray>{"OK", "+CINV: E2001\xB0", "+CINV: ROUND FINISHED"}));
    // At the recorded offsets the first round line alone would take 300 ms, so this limit tells
    // the two modes apart.
    EXPECT_LT(clock.elapsed(), 250);
}

TEST_F(ReplayTest, LinesStillWaitingGoOutBeforeTheNextAnswer) {
    ASSERT_TRUE(open());
    session.client.nextLine();
    session.client.command("AT");
    session.client.command("AT+KILL=00000000,E200");
    // Returns at the OK, while the two round lines are still due 300 ms and 400 ms after the
    // command.
    session.client.command("AT+CINV");
    // Stopped before the recorded lines were due: the program still gets them, in order.
    EXPECT_EQ(
        session.client.command("AT+BINV"),
        (QList<QByteArray>{"+CINV: E2001\xB0", "+CINV: ROUND FINISHED", "+CINV: E2002", "OK"}));
}

// A departure must not use up a line of the trace: after AT+INV is refused, the expected AT still
// gets its recorded answer.
TEST_F(ReplayTest, ADepartingCommandIsAnsweredErrorAndReportedWithTheExpectedLine) {
    ASSERT_TRUE(open());
    session.client.nextLine();
    EXPECT_EQ(session.client.command("AT+INV"), QList<QByteArray>{"ERROR"});
    // The report travels by another channel than the ERROR and may come later, hence the wait.
    const QByteArray report = stderrWith("AT+INV");
    EXPECT_TRUE(report.contains("received \"AT+INV\"")) << report.constData();
    EXPECT_TRUE(report.contains("expected \"AT\"")) << report.constData();
    EXPECT_EQ(report.count('\n'), 1) << report.constData();
    // A password of another length is a departure too; the position stays where it was.
    EXPECT_EQ(session.client.command("AT"), QList<QByteArray>{"OK"});
    // DEAD has four characters against eight asterisks, so the mask does not match. The report
    // below shows the mask as recorded.
    EXPECT_EQ(session.client.command("AT+KILL=DEAD,E200"), QList<QByteArray>{"ERROR"});
    EXPECT_TRUE(stderrWith("AT+KILL=DEAD").contains("expected \"AT+KILL=********,E200\""));
}

// The position in the trace belongs to the simulator process, not to a connection: the second
// client carries on at AT+KILL and gets no second +HBT.
TEST_F(ReplayTest, OneDialogueGoesOnAcrossConnectionsAndEndsWithTheTrace) {
    ASSERT_TRUE(open({"--replay-fast"}));
    session.client.nextLine();
    EXPECT_EQ(session.client.command("AT"), QList<QByteArray>{"OK"});
    session.client.socket().disconnectFromHost();

    // The program identifies on one connection and works on the next.
    LineClient next;
    ASSERT_TRUE(next.connectTo(session.sim.port()));
    EXPECT_EQ(next.command("AT+KILL=12345678,E200"), (QList<QByteArray>{"+KILL: E200,OK", "OK"}));
    next.command("AT+CINV");
    // Takes the round lines off the connection first; otherwise they would come at the head of the
    // answer to AT+BINV.
    next.until([](const QByteArray& line) { return line == "+CINV: ROUND FINISHED"; });
    EXPECT_EQ(next.command("AT+BINV"), (QList<QByteArray>{"+CINV: E2002", "OK"}));
    // AT+BINV was the last recorded command, so even an AT that matched earlier now gets ERROR.
    EXPECT_EQ(next.command("AT"), QList<QByteArray>{"ERROR"});
    EXPECT_TRUE(stderrWith("ended").contains("the trace has ended"));
}

// A trace begun while the reader was connected: the header names the reader, the dialogue
// holds no identification.
constexpr const char* kLateTrace =
    R"({"program": "tagbench", "version": "3.0.0", "reader": {"firmwareName": "KESTREL_FW", )"
    R"("firmwareVersion": "1.4.2", "hardwareName": "KESTREL_LR", "hardwareVersion": "2.0", )"
    R"("serialNumber": "SIM1234"}}
{"t": 0.010, "dir": "tx", "line": "AT+PWR?"}
{"t": 0.012, "dir": "rx", "line": "+PWR: 27"}
{"t": 0.013, "dir": "rx", "line": "OK"}
{"t": 0.020, "dir": "tx", "line": "ATI"}
{"t": 0.022, "dir": "rx", "line": "+SW: RECORDED 9"}
{"t": 0.023, "dir": "rx", "line": "OK"}
)";

// Reuses the helpers of ReplayTest with another trace. This SetUp() replaces the inherited one, so
// path() holds kLateTrace only.
class LateReplayTest : public ReplayTest {
protected:
    void SetUp() override {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kLateTrace);
    }
};

// Identification answered from the header must leave the position alone: the trace starts with
// AT+PWR?, and that still matches after two rounds of probes and ATI.
TEST_F(LateReplayTest, TheIdentificationTheTraceLacksIsAnsweredFromItsHeader) {
    ASSERT_TRUE(open({"--replay-fast"}));
    for (int connection = 0; connection < 2; ++connection) {
        LineClient client;
        ASSERT_TRUE(client.connectTo(session.sim.port()));
        for (const char* probe : {"WAK 5E70", "WAK", "BRK 9977", "BRK"}) {
            EXPECT_EQ(client.command(probe), QList<QByteArray>{"ERROR"}) << probe;
        }
        // Each line joins a name and a version from the header, such as KESTREL_FW and 1.4.2. The
        // ATI recorded later in the trace is not used yet, because AT+PWR? comes before it.
        EXPECT_EQ(client.command("ATI"),
                  (QList<QByteArray>{"+SW: KESTREL_FW 1.4.2", "+HW: KESTREL_LR 2.0",
                                     "+SERIAL: SIM1234", "OK"}));
    }
    LineClient work;
    ASSERT_TRUE(work.connectTo(session.sim.port()));
    EXPECT_EQ(work.command("AT+PWR?"), (QList<QByteArray>{"+PWR: 27", "OK"}));
    // An identification the trace holds next is played as recorded.
    EXPECT_EQ(work.command("ATI"), (QList<QByteArray>{"+SW: RECORDED 9", "OK"}));
    // Anything else that departs is still a departure.
    EXPECT_EQ(work.command("AT+INV"), QList<QByteArray>{"ERROR"});
    const QByteArray report = stderrWith("AT+INV");
    // A single line in all shows that the probes and the ATIs answered from the header were not
    // reported as departures.
    EXPECT_EQ(report.count('\n'), 1) << report.constData();
    EXPECT_TRUE(report.contains("received \"AT+INV\"")) << report.constData();
}

// The header of kTrace has a null reader, so there is nothing to answer from and ATI is compared
// with the expected AT.
TEST_F(ReplayTest, WithoutAReaderInTheHeaderAnIdentificationDeparts) {
    ASSERT_TRUE(open());
    session.client.nextLine();
    EXPECT_EQ(session.client.command("ATI"), QList<QByteArray>{"ERROR"});
    EXPECT_TRUE(stderrWith("ATI").contains("received \"ATI\"")) << m_err.constData();
}

// A trace file's whole content and the exit code it must lead to.
struct BadReplay {
    const char* content;
    int exitCode;
};

class BadReplayTest : public ::testing::TestWithParam<BadReplay> {};

TEST_P(BadReplayTest, EndsWithOneLine) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().content);
    // Flushes the content; the process started below would otherwise find an empty or partial
    // file.
    file.close();
    QProcess process;
    process.start(SimProcess::program(), {"--tcp", "127.0.0.1:0", "--replay", path});
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitCode(), GetParam().exitCode);
    const QByteArray error = process.readAllStandardError();
    EXPECT_TRUE(error.startsWith("tagbench-sim: ")) << error.constData();
    EXPECT_EQ(error.count('\n'), 1) << error.constData();
}

// In order: no JSON at all, a direction other than "rx" or "tx", a time that is no number, and a
// line holding a carriage return, the character that ends a command on the wire.
INSTANTIATE_TEST_SUITE_P(
    Files, BadReplayTest,
    ::testing::Values(BadReplay{"not json\n", 1},
                      BadReplay{"{\"t\": 0, \"dir\": \"up\", \"line\": \"AT\"}\n", 1},
                      BadReplay{"{\"t\": \"soon\", \"dir\": \"tx\", \"line\": \"AT\"}\n", 1},
                      BadReplay{"{\"t\": 0, \"dir\": \"tx\", \"line\": \"AT\\rAT\"}\n", 1}));

// The one line a refused trace ends the simulator with, or nothing when it started.
QByteArray refusal(const QString& path) {
    QProcess process;
    process.start(SimProcess::program(), {"--tcp", "127.0.0.1:0", "--replay", path});
    // A simulator that accepts the trace, or blocks on opening it, is killed so that it does not
    // outlive the test. The text returned then equals none of the expected lines.
    if (!process.waitForFinished(kWaitMs)) {
        process.kill();
        process.waitForFinished(kWaitMs);
        return "(still running)";
    }
    EXPECT_EQ(process.exitCode(), 1);
    return process.readAllStandardError();
}

// Checks both sides of the size limit: the largest line is played, while a longer one, deep
// nesting and paths that are no regular files are each refused with an exact message.
TEST(ReplayFiles, OnlyARegularFileWithLinesOfALinesSizeAndDepthIsPlayed) {
    QTemporaryDir folder;
    const auto written = [&](const char* name, const QByteArray& content) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(tagbench::test::writeFile(path, content));
        return path;
    };
    // A reader line of 64 KiB, each byte written as \u00XX, still fits a line.
    const QByteArray longest = R"({"t": 0, "dir": "rx", "line": ")" +
                               QByteArray("\\u00e9").repeated(64 * 1024) + "\"}\n" +
                               R"({"t": 0.1, "dir": "tx", "line": "AT"})" + "\n";
    // An escape takes six characters, so the line has 64 * 1024 * 6 = 393216 bytes and a short
    // frame, below the limit of 524288.
    const QString fits = written("fits.jsonl", longest);
    // The 524288 letters alone reach the limit, and the JSON around them takes the line over it.
    const QString overlong = written("overlong.jsonl", R"({"t": 0, "dir": "rx", "line": ")" +
                                                           QByteArray(512 * 1024, 'A') + "\"}\n");
    // This line also lacks "dir" and "line", yet the message expected is the one about depth, so
    // depth has to be checked first.
    const QString deep =
        written("deep.jsonl", "{\"t\": 0, \"x\": " + tagbench::test::nestedArrays(8) + "}\n");
    const QString fifo = tagbench::test::makeFifo(folder, "fifo");
    ASSERT_FALSE(fifo.isEmpty());
    const std::pair<QString, QByteArray> cases[] = {
        {overlong, ": " + overlong.toUtf8() + " line 1: longer than 524288 bytes\n"},
        {deep, ": " + deep.toUtf8() + " line 1: nests deeper than 8 levels\n"},
        // Opened plainly, a FIFO without a writer would hold the simulator before it listens.
        {fifo, ": The trace " + fifo.toUtf8() + " is not a regular file\n"},
        {"/dev/zero", ": The trace /dev/zero is not a regular file\n"},
    };
    for (const auto& [path, line] : cases) {
        EXPECT_EQ(refusal(path), "tagbench-sim" + line);
    }
    SimSession session;
    ASSERT_TRUE(session.open({"--replay", fits}));
    // Each six-character escape has become one byte again. The line is recorded before any
    // command, so it comes unasked.
    EXPECT_EQ(session.client.nextLine(), QByteArray(64 * 1024, char(0xE9)));
}

// The last "+CINV" line is due 2,999,999.99 s after AT, nearly 35 days. The test cannot wait for
// it, so it checks that the next command brings it out.
TEST(ReplayTimes, ALineRecordedWeeksAfterItsCommandWaitsAndGoesOutBeforeTheNextAnswer) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    // Beyond 2,147,484 s a timer's milliseconds overflow.
    ASSERT_TRUE(tagbench::test::writeFile(path, R"({"t": 0.010, "dir": "tx", "line": "AT"}
{"t": 0.011, "dir": "rx", "line": "OK"}
{"t": 0.020, "dir": "rx", "line": "+HBT"}
{"t": 3000000.000, "dir": "rx", "line": "+CINV: E2001"}
{"t": 3000000.500, "dir": "tx", "line": "AT+BINV"}
{"t": 3000000.501, "dir": "rx", "line": "OK"}
)"));
    SimSession session;
    ASSERT_TRUE(session.open({"--replay", path}));
    EXPECT_EQ(session.client.command("AT"), QList<QByteArray>{"OK"});
    // Sent by the timer, which then waits for the line recorded weeks later.
    EXPECT_EQ(session.client.nextLine(), QByteArray("+HBT"));
    EXPECT_EQ(session.client.command("AT+BINV"), (QList<QByteArray>{"+CINV: E2001", "OK"}));
    // Ends the process before its standard error is read. Qt warns there when a timer is started
    // with a negative interval, so an overflow could show up as text.
    session.sim.stop();
    EXPECT_EQ(session.sim.process().readAllStandardError(), QByteArray());
}

// The two failures have different exit codes: 2 for a wrong command line, 1 for a trace that
// cannot be read.
TEST(ReplayOptions, FastNeedsAReplayAndAMissingFileIsReported) {
    QProcess process;
    process.start(SimProcess::program(), {"--replay-fast"});
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("--replay-fast needs --replay"));

    // The same object can be started again because the first run has finished.
    process.start(SimProcess::program(), {"--replay", "/nonexistent/trace.jsonl"});
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().startsWith("tagbench-sim: Cannot read"));
}

}  // namespace
