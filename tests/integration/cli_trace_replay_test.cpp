// A trace written by tagbench-cli against the simulator, replayed by the simulator: the same
// command gives the same output, and a command that departs from the trace is reported.

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "integration/cli_process.h"
#include "services/console/protocol_trace_writer.h"
#include "sim/sim_process.h"
#include "support/qstring_printer.h"

namespace tagbench {
namespace {

using clitest::CliRunner;
using clitest::text;
using nlohmann::json;

// Records what the command line tool and a simulated reader say to each other, then starts another
// simulator from that recording and checks that the tool prints the same output and sends the same
// lines. The usual path is runAgainst: it starts a simulator, points the tool at its port and has
// the dialogue traced to a file, which traceObjects and sentLines read back. A trace must be
// recorded before it can be handed to --replay. Folder and runner belong to one test, so tests
// share no files. The closing tests cover trace files that cannot be opened, filled or shared.
class CliTraceReplayTest : public ::testing::Test {
protected:
    QString tracePath(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Runs the tool against a simulator started with those arguments, tracing to `trace`.
    clitest::CliResult runAgainst(const QStringList& simArguments, const QString& trace,
                                  const QStringList& arguments, QByteArray* simErrors = nullptr,
                                  bool expectReport = false) {
        // Each call starts a simulator of its own, so a replay cannot draw on anything the
        // recording run left in the reader. It must start first, because the tool's --tcp argument
        // is built from its port.
        simtest::SimProcess sim;
        EXPECT_TRUE(sim.start(simArguments));
        const auto result = cli.run(
            QStringList{"--trace", trace, "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())} +
            arguments);
        if (simErrors != nullptr) {
            // A report is written before the ERROR that answers the command, so once the tool
            // has ended it is on its way; a faithful replay leaves nothing to wait for.
            QByteArray errors;
            // The wait keeps the event loop running, which QProcess needs to receive the child's
            // output. It ends at the first newline, and a faithful replay uses up the whole 200
            // ms. The result is dropped because running out of time is the normal case there; the
            // caller judges the text.
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    // Reading empties the process buffer, and one line may arrive in several
                    // pieces, so the pieces are added up across polls.
                    errors += sim.process().readAllStandardError();
                    return errors.contains('\n');
                },
                expectReport ? 5000 : 200));
            *simErrors = errors;
        }
        return result;
    }

    // Expects one JSON object per line. Splitting leaves an empty piece after the final newline,
    // which is skipped; any other line that is not JSON makes parse throw.
    static std::vector<json> traceObjects(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        std::vector<json> values;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty()) {
                values.push_back(json::parse(line.toStdString()));
            }
        }
        return values;
    }

    static QStringList sentLines(const QString& path) {
        QStringList lines;
        for (const json& object : traceObjects(path)) {
            // The contains check has to come first: looking up a missing key in a const json
            // object is undefined behaviour, and not every object need have a direction.
            if (object.contains("dir") && object["dir"] == "tx") {
                lines << text(object["line"]);
            }
        }
        return lines;
    }

    // An EPC the simulator's first inventory finds.
    QString someEpc() {
        // Started with the same model, tag count and seed as the later recording, so that the EPC
        // found here is one that simulator has too.
        simtest::SimProcess sim;
        EXPECT_TRUE(sim.start(kUhf));
        const auto result =
            cli.run({"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port()), "inventory"});
        const auto rows = result.json();
        EXPECT_FALSE(rows.empty()) << result.describe();
        return rows.empty() ? QString() : text(rows.front()["epc"]);
    }

    const QStringList kUhf{"--model", "KESTREL_LR", "--tags", "6", "--seed", "3"};
    QTemporaryDir folder;
    CliRunner cli;
};

// One command to record and replay. The name ends up in the test name, so it may hold only
// letters, digits and underscores.
struct ReplayCase {
    const char* name;
    QStringList arguments;
    bool fast;
};

class CliReplaySameOutput : public CliTraceReplayTest,
                            public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(CliReplaySameOutput, ReplayGivesTheSameOutputAndTheSameDialogue) {
    const QString recorded = tracePath("recorded.jsonl");
    const QString replayed = tracePath("replayed.jsonl");
    const auto original = runAgainst(kUhf, recorded, GetParam().arguments);
    // Without these two checks, a command that failed or printed nothing both times would pass as
    // a matching replay.
    ASSERT_EQ(original.status, 0) << original.describe();
    ASSERT_FALSE(original.out.isEmpty()) << original.describe();

    QStringList replay{"--replay", recorded};
    if (GetParam().fast) {
        replay << "--replay-fast";
    }
    QByteArray simErrors;
    const auto again = runAgainst(replay, replayed, GetParam().arguments, &simErrors);
    EXPECT_EQ(again.status, 0) << again.describe();
    EXPECT_EQ(again.out, original.out) << again.describe();
    EXPECT_EQ(simErrors, QByteArray());
    // Only the sent lines are compared, not the whole files, because the time in each entry may
    // differ from run to run.
    EXPECT_EQ(sentLines(replayed), sentLines(recorded));
}

INSTANTIATE_TEST_SUITE_P(Commands, CliReplaySameOutput,
                         ::testing::Values(ReplayCase{"identify", {"identify"}, false},
                                           ReplayCase{"settings", {"settings"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A trace begun after connecting holds the header and what followed the identification only;
// its replay identifies the reader from the header and plays the rest as recorded.
TEST_F(CliTraceReplayTest, ATraceBegunAfterTheIdentificationReplaysLikeAnyOther) {
    const QString recorded = tracePath("recorded.jsonl");
    const auto original = runAgainst(kUhf, recorded, {"settings"});
    ASSERT_EQ(original.status, 0) << original.describe();
    const auto objects = traceObjects(recorded);
    ASSERT_FALSE(objects.empty());
    // Everything up to the answer of the identification is dropped.
    QByteArray late = QByteArray::fromStdString(objects.front().dump()) + '\n';
    // Two steps find the cut: first the sent ATI, then the first OK received after it. Both lines
    // are dropped themselves, so copying begins with the line after that OK.
    bool identified = false;
    bool answered = false;
    int kept = 0;
    for (std::size_t i = 1; i < objects.size(); ++i) {
        const json& object = objects[i];
        if (!identified) {
            identified = object["dir"] == "tx" && object["line"] == "ATI";
            continue;
        }
        if (!answered) {
            answered = object["dir"] == "rx" && object["line"] == "OK";
            continue;
        }
        late += QByteArray::fromStdString(object.dump()) + '\n';
        ++kept;
    }
    // A trace without that ATI and OK would leave only the header in the cut file, and the replay
    // would then test nothing.
    ASSERT_TRUE(answered);
    ASSERT_GT(kept, 0);
    const QString cut = tracePath("late.jsonl");
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(late);
    // Closing flushes the file before the simulator, a separate process, reads it.
    file.close();

    QByteArray simErrors;
    const auto again = runAgainst({"--replay", cut, "--replay-fast"}, tracePath("replayed.jsonl"),
                                  {"settings"}, &simErrors);
    EXPECT_EQ(again.status, 0) << again.describe();
    EXPECT_EQ(again.out, original.out) << again.describe();
    EXPECT_EQ(simErrors, QByteArray());
}

TEST_F(CliTraceReplayTest, TheTraceBeginsWithTheProgramAndTheReaderAndHoldsTheIdentification) {
    const QString trace = tracePath("identify.jsonl");
    const auto result = runAgainst(kUhf, trace, {"identify"});
    ASSERT_EQ(result.status, 0) << result.describe();
    const auto objects = traceObjects(trace);
    ASSERT_GT(objects.size(), 3u);
    const json& header = objects.front();
    EXPECT_EQ(header["program"], "tagbench-cli");
    EXPECT_TRUE(header["version"].is_string());
    EXPECT_EQ(header["reader"]["hardwareName"], "KESTREL_LR");
    // The serial number is compared with what the tool printed, so no fixed value is needed.
    EXPECT_EQ(header["reader"]["serialNumber"], result.json().front()["serialNumber"]);
    const QStringList sent = sentLines(trace);
    EXPECT_TRUE(sent.contains(QStringLiteral("ATI"))) << sent.join(' ').toStdString();
    // Times may repeat but not go back, and starting from 0 also rules out a negative first time.
    double previous = 0;
    for (std::size_t i = 1; i < objects.size(); ++i) {
        EXPECT_GE(objects[i]["t"].get<double>(), previous);
        previous = objects[i]["t"].get<double>();
    }
}

TEST_F(CliTraceReplayTest, AReadThatDepartsFromTheTraceFailsAndIsReportedWithTheExpectedLine) {
    const QString epc = someEpc();
    ASSERT_FALSE(epc.isEmpty());
    const QString recorded = tracePath("read.jsonl");
    // The length is left out so that both runs share everything else: 4 is recorded and 8 is asked
    // for, which makes the read command the point of departure.
    const QStringList read{"uhf-read", "--epc", epc, "--bank", "EPC", "--start", "0"};
    const auto original = runAgainst(kUhf, recorded, read + QStringList{"--length", "4"});
    ASSERT_EQ(original.status, 0) << original.describe();

    QByteArray simErrors;
    const auto departed =
        runAgainst({"--replay", recorded, "--replay-fast"}, tracePath("departed.jsonl"),
                   read + QStringList{"--length", "8"}, &simErrors, true);
    EXPECT_EQ(departed.status, 1) << departed.describe();
    EXPECT_FALSE(departed.err.isEmpty()) << departed.describe();
    const QByteArray expected = "expected \"AT+READ=EPC,0,4," + epc.toLatin1() + "\"";
    EXPECT_TRUE(simErrors.contains(expected)) << simErrors.constData();
    EXPECT_TRUE(simErrors.contains("received \"AT+READ=EPC,0,8,")) << simErrors.constData();
}

TEST_F(CliTraceReplayTest, AnUnwritableTraceFileStopsTheToolBeforeItConnects) {
    // The folder "missing" is never created, so the file cannot be opened. An error that begins
    // with the trace file, rather than with the connection, shows which step came first.
    const auto result = cli.run({"--trace", folder.filePath(QStringLiteral("missing/trace.jsonl")),
                                 "--tcp", "127.0.0.1:1", "identify"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.startsWith("Cannot write the trace file")) << result.describe();
    EXPECT_TRUE(result.out.isEmpty());
}

TEST_F(CliTraceReplayTest, ATraceThatCannotBeWrittenEndsTheToolWithStatusOneAndOneLine) {
    // /dev/full refuses every write as a full disk does; the command itself succeeds.
    const auto result = runAgainst(kUhf, QStringLiteral("/dev/full"), {"identify"});
    EXPECT_EQ(result.status, 1) << result.describe();
    ASSERT_EQ(result.errLines().size(), 1) << result.describe();
    EXPECT_TRUE(result.errLines().first().startsWith("Writing the trace file /dev/full failed: "))
        << result.describe();
    // The identification is still printed in full; only the exit status and the error line tell of
    // the lost trace.
    EXPECT_EQ(result.json().size(), 1u) << result.describe();
}

TEST_F(CliTraceReplayTest, ATraceFileAnotherProgramWritesIsRefusedAndLeftWhole) {
    const QString trace = tracePath("busy.jsonl");
    // This writer stays open in the test process while the tool runs as a child, so the two
    // compete for one file across processes.
    services::ProtocolTraceWriter running{QStringLiteral("another program")};
    ASSERT_EQ(running.open(trace), QString());
    running.recordSent(QStringLiteral("ATI"));

    const auto result = cli.run({"--trace", trace, "--tcp", "127.0.0.1:1", "identify"});
    EXPECT_EQ(result.status, 1) << result.describe();
    EXPECT_EQ(result.errLines(), QStringList{"Cannot write the trace file " + trace +
                                             ": another trace is being written to it"});

    running.close();
    const auto objects = traceObjects(trace);
    // The header and the one recorded line: a tool that had emptied the file or added to it would
    // change this count or the contents below.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects.front()["program"], "another program");
    EXPECT_EQ(text(objects.back()["line"]), "ATI");
}

}  // namespace
}  // namespace tagbench
