// The command line: bad values end the program with one clear line; announcing without a
// daemon still serves.

#include "sim_process.h"

using namespace tagbench::simtest;

namespace {

// Each parameter is a whole argument list, since some cases are wrong only as a combination, such
// as --serial with --announce.
class BadOption : public ::testing::TestWithParam<QStringList> {};

// Runs the program directly: SimProcess::start() would add a --tcp listener and report a failure
// when nothing is printed on standard output. Ending within kWaitMs is part of the check, because
// a simulator that accepted the value would go on serving.
TEST_P(BadOption, EndsWithOneLineAndExitCodeTwo) {
    QProcess process;
    process.start(SimProcess::program(), GetParam());
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitCode(), 2);
    const QByteArray error = process.readAllStandardError();
    EXPECT_TRUE(error.startsWith("tagbench-sim: ")) << error.constData();
    // One newline means one terminated line, so a usage text printed after the message would fail
    // here.
    EXPECT_EQ(error.count('\n'), 1) << error.constData();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

// Port 70000 does not fit in 16 bits, "-40" lacks the part before the colon, A0A1A2A3A4 is five
// bytes where the other keys have six, and G is no hex digit.
INSTANTIATE_TEST_SUITE_P(
    Values, BadOption,
    ::testing::Values(
        QStringList{"--model", "NOPE"}, QStringList{"--rate", "0"}, QStringList{"--tags", "-1"},
        QStringList{"--field", "0"}, QStringList{"--tags", "1000001"},
        QStringList{"--tcp", "127.0.0.1:70000"}, QStringList{"--tcp", ":10001"},
        QStringList{"--delay", "soon"}, QStringList{"--stream-on-connect", "FAST"},
        QStringList{"--serial", "--announce"}, QStringList{"--tag-rssi", "5:-40"},
        QStringList{"--tag-rssi", "0:-121"}, QStringList{"--tag-rssi", "0:3"},
        QStringList{"--tag-rssi", "-40"}, QStringList{"--hostile-counts", "0"},
        QStringList{"--hostile-counts", "many"}, QStringList{"--unknown"}, QStringList{"extra"},
        QStringList{"--mfc-key", "40:A0A1A2A3A4A5:B0B1B2B3B4B5"},
        QStringList{"--mfc-key", "1:A0A1A2A3A4:B0B1B2B3B4B5"},
        QStringList{"--mfc-key", "1:G0A1A2A3A4A5"}, QStringList{"--input-toggle", "0:3"},
        QStringList{"--input-toggle", "1:0"}, QStringList{"--input-toggle", "2"}));

TEST(Options, HelpListsEveryOption) {
    QProcess process;
    process.start(SimProcess::program(), {"--help"});
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray help = process.readAllStandardOutput();
    // The search is by substring, so the layout and descriptions of the help text can change
    // freely.
    for (const char* option : {"--model",       "--tcp",           "--serial",
                               "--tags",        "--seed",          "--rate",
                               "--announce",    "--tag-rssi",      "--delay",
                               "--silent",      "--fail",          "--drop-after",
                               "--garbage",     "--split",         "--heartbeat",
                               "--bootloader",  "--markup",        "--hostile-counts",
                               "--bad-values",  "--mfc-key",       "--keep-tags",
                               "--field",       "--endless-round", "--endless-answer",
                               "--input-toggle"}) {
        EXPECT_TRUE(help.contains(option)) << option;
    }
}

TEST(Options, AnnounceReportsItsOutcomeAndServesEitherWay) {
    SimSession s;
    ASSERT_TRUE(s.open({"--announce"}));
    // Without a daemon one line says so; with one, the announcement is confirmed.
    QByteArray outcome = s.sim.readStdoutLine();
    // start() has already taken the "Listening on" line. A "Simulating" line may come before the
    // outcome, so it is skipped. A time-out yields an empty line, which fails both prefixes below.
    if (outcome.startsWith("Simulating")) {
        outcome = s.sim.readStdoutLine();
    }
    EXPECT_TRUE(outcome.startsWith("Not announcing: ") || outcome.startsWith("Announced as "))
        << outcome.constData();
    EXPECT_EQ(s.client.command("AT"), QList<QByteArray>{"OK"});
}

TEST(Options, ServesSeveralClientsOneAfterAnother) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "kestrel_lr"}));
    // The same process must accept a new connection after each client leaves. The model typed in
    // lower case comes back in upper case, and value(1) gives an empty array rather than an
    // invalid access when the answer is too short.
    for (int i = 0; i < 3; ++i) {
        LineClient client;
        ASSERT_TRUE(client.connectTo(sim.port()));
        EXPECT_EQ(client.command("ATI").value(1), "+HW: KESTREL_LR 0201");
        client.socket().disconnectFromHost();
    }
}

}  // namespace
