// The command line itself: what is refused before any reader is contacted, help and version.

#include <gtest/gtest.h>

#include "integration/cli_process.h"

namespace tagbench {
namespace {

using clitest::CliRunner;

// Runs the command-line program through CliRunner and judges it by exit status, standard output
// and standard error. Bad command lines sit in a table: each row gives the arguments and a
// fragment of the expected refusal, and one parameterised body checks them all. The exit status
// separates the outcomes: 2 for a refused command line, 1 for a reader that cannot be reached, 0
// for help and version.
struct UsageCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    QStringList arguments;
    // A fragment of the single line on standard error.
    QString message;
};

class CliUsageTest : public ::testing::TestWithParam<UsageCase> {};

// A port nothing listens on would make a command that slipped through fail with status 1, so
// status 2 proves the refusal came first.
const QString kAddress = QStringLiteral("127.0.0.1:9");

TEST_P(CliUsageTest, RefusedWithStatusTwoAndOneLine) {
    CliRunner cli;
    const auto result = cli.run(GetParam().arguments);
    EXPECT_EQ(result.status, 2) << result.describe();
    EXPECT_TRUE(result.out.isEmpty()) << result.describe();
    // Stops the test on any other count, because first() on the next line needs a non-empty list.
    ASSERT_EQ(result.errLines().size(), 1) << result.describe();
    EXPECT_TRUE(result.errLines().first().contains(GetParam().message)) << result.describe();
}

// The rows mix options before and after the command, so both orders are covered. "ABC" has three
// digits and fails on the odd count, while "GG00" has an even count and fails on the digits
// themselves; both give the same message. "-2" after --start is refused as a number, not as an
// unknown option.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsageTest,
    ::testing::Values(
        UsageCase{"NoCommand", {"--tcp", kAddress}, "No command"},
        UsageCase{"UnknownCommand", {"--tcp", kAddress, "scan"}, "Unknown command \"scan\""},
        UsageCase{"NoReaderAddress", {"identify"}, "--tcp HOST[:PORT] or --serial PORT"},
        UsageCase{"TwoReaderAddresses",
                  {"--tcp", kAddress, "--serial", "/dev/ttyUSB0", "identify"},
                  "only one of --tcp and --serial"},
        UsageCase{"PortOutOfRange", {"--tcp", "127.0.0.1:70000", "identify"}, "Invalid TCP port"},
        UsageCase{"PortNotANumber", {"--tcp", "localhost:http", "identify"}, "Invalid TCP port"},
        UsageCase{"TcpWithoutValue", {"identify", "--tcp"}, "--tcp needs a value"},
        UsageCase{"UnknownOption", {"--tcp", kAddress, "identify", "--fast"}, "Unknown option"},
        UsageCase{"MuxAndReport",
                  {"--tcp", kAddress, "inventory", "--mux", "--report"},
                  "only one of --mux and --report"},
        UsageCase{"ContinuousReport",
                  {"--tcp", kAddress, "inventory", "--report", "--continuous", "1"},
                  "--report cannot run continuously"},
        UsageCase{"ContinuousZero",
                  {"--tcp", kAddress, "inventory", "--continuous", "0"},
                  "--continuous needs a whole number of at least 1"},
        UsageCase{"SetWithoutValue", {"--tcp", kAddress, "set", "Session"}, "set NAME VALUE"},
        UsageCase{"MissingEpc",
                  {"--tcp", kAddress, "uhf-read", "--bank", "EPC", "--start", "0", "--length", "4"},
                  "uhf-read needs --epc"},
        UsageCase{"UnknownBank",
                  {"--tcp", kAddress, "uhf-read", "--epc", "3034", "--bank", "USR", "--start", "0",
                   "--length", "4"},
                  "--bank needs a bank name"},
        UsageCase{"NegativeStart",
                  {"--tcp", kAddress, "uhf-read", "--epc", "3034", "--bank", "EPC", "--start", "-2",
                   "--length", "4"},
                  "--start needs a whole number"},
        UsageCase{"OddHexData",
                  {"--tcp", kAddress, "uhf-write", "--epc", "3034", "--bank", "User", "--start",
                   "0", "--data", "ABC"},
                  "--data needs pairs of hex digits"},
        UsageCase{
            "NonHexData",
            {"--tcp", kAddress, "hf-write", "--uid", "E004", "--block", "1", "--data", "GG00"},
            "--data needs pairs of hex digits"},
        UsageCase{"OptionGivenTwice",
                  {"--tcp", kAddress, "hf-read", "--uid", "E004", "--uid", "E005", "--block", "1"},
                  "--uid is given twice"},
        UsageCase{"DiscoverWithAddress", {"--tcp", kAddress, "discover"}, "takes no reader"},
        UsageCase{"TraceWithoutFile",
                  {"--tcp", kAddress, "identify", "--trace"},
                  "--trace needs a value"},
        UsageCase{"TraceGivenTwice",
                  {"--trace", "a.jsonl", "--tcp", kAddress, "--trace", "b.jsonl", "identify"},
                  "--trace is given twice"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliUsage, HelpAndVersionGoToStandardOutput) {
    CliRunner cli;
    const auto help = cli.run({"--help"});
    EXPECT_EQ(help.status, 0) << help.describe();
    EXPECT_TRUE(help.err.isEmpty());
    // Looks for substrings, so the layout and order of the help may change, but dropping or
    // renaming one of these commands fails here.
    for (const char* command : {"identify", "inventory", "settings", "set NAME VALUE", "uhf-read",
                                "uhf-write", "hf-read", "hf-write", "discover"}) {
        EXPECT_TRUE(help.out.contains(command)) << command;
    }

    const auto version = cli.run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Fixes the program name and the major version; 3.0 and 3.12 would both pass.
    EXPECT_TRUE(version.out.startsWith("tagbench-cli 3.")) << version.describe();
}

TEST(CliUsage, UnreachableReaderFailsWithTheConnectorsMessages) {
    // A loopback port that was just free: the connection is refused at once.
    CliRunner cli;
    const auto result = cli.run({"--tcp", kAddress, "identify"});
    // Status 1, not 2: the command line is valid and the failure comes from the connection
    // attempt.
    EXPECT_EQ(result.status, 1) << result.describe();
    EXPECT_TRUE(result.out.isEmpty());
    // Compares the whole list, so an extra line, a missing line or the reverse order fails.
    EXPECT_EQ(result.errLines(),
              QStringList({"A connection error occurred. Disconnecting...", "Could not connect"}))
        << result.describe();
    // The failed attempt must leave no file behind in the runner's home directory.
    EXPECT_TRUE(cli.filesInHome().isEmpty()) << cli.filesInHome().join(' ').toStdString();
}

}  // namespace
}  // namespace tagbench
