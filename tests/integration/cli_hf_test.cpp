// tagbench-cli against a simulated HF AT reader over loopback TCP: identification, inventories
// and block reads and writes, with the reader prepared for each tag as the window prepares it.

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <memory>

#include "integration/cli_process.h"
#include "sim/sim_process.h"

namespace tagbench {
namespace {

using clitest::CliRunner;
using clitest::text;

// All tests share one simulator, but each run() starts the tool afresh. What a test writes to a
// tag therefore stays there for later tests, while detected tag types do not carry over between
// runs.
class CliHfTest : public ::testing::Test {
protected:
    // Five tags in the simulator's order: ISO15, MFC_1k, NTAG_213, MF_UL_EV1, ISO15.
    static void SetUpTestSuite() {
        sim = std::make_unique<simtest::SimProcess>();
        // The fixed seed and tag count make the population repeatable; the tests rely on the
        // positions and types listed above.
        ASSERT_TRUE(sim->start({"--model", "BENCHTAG_NFC", "--tags", "5", "--seed", "4"}));
    }
    // Ends the simulator with the suite instead of leaving it to the destruction of static objects
    // at program exit.
    static void TearDownTestSuite() { sim.reset(); }

    // Puts the simulator's address in front of the arguments, so tests name just the command and
    // its options.
    clitest::CliResult run(QStringList arguments) {
        return cli.run(QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim->port())} +
                       arguments);
    }

    // Keeps the order of the printed lines, so an index is a position in the population: 0 is an
    // ISO15 tag, 2 the NTAG_213.
    QStringList uids() {
        const auto result = run({"inventory"});
        EXPECT_EQ(result.status, 0) << result.describe();
        QStringList found;
        for (const auto& row : result.json()) {
            found << text(row["uid"]);
        }
        return found;
    }

    static inline std::unique_ptr<simtest::SimProcess> sim;
    CliRunner cli;
};

TEST_F(CliHfTest, IdentifyNamesTheHfReader) {
    const auto result = run({"identify"});
    ASSERT_EQ(result.status, 0) << result.describe();
    const auto values = result.json();
    // Fatal, as front() needs at least one printed object.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.front()["hardwareName"], "BENCHTAG_NFC");
    EXPECT_EQ(values.front()["readerClass"], "ReaderBenchTagNfc");
    EXPECT_EQ(values.front()["firmwareVersion"], "3.12");
}

TEST_F(CliHfTest, InventoriesPrintUidTypeCountAndTime) {
    // A single inventory detects the tag types first; a continuous one only uses what an
    // earlier detection found, and every run of the tool starts without one.
    const QStringList detected{"ISO15", "MFC_1k", "NTAG_213", "MF_UL_EV1", "ISO15"};
    const QStringList undetected(5, QStringLiteral("unknown"));
    // Options to add to "inventory", whether each tag's count must exceed 1, and the types
    // expected in order.
    struct Case {
        QStringList options;
        bool seenRepeatedly;
        QStringList types;
    };
    for (const Case& inventoryCase :
         {Case{{}, false, detected}, Case{{"--continuous", "1"}, true, undetected}}) {
        const auto result = run(QStringList{"inventory"} + inventoryCase.options);
        ASSERT_EQ(result.status, 0) << result.describe();
        EXPECT_TRUE(result.err.isEmpty()) << result.describe();
        // One line per tag in both modes: a continuous run raises the count instead of printing
        // the tag again.
        ASSERT_EQ(result.outLines().size(), 5) << result.describe();
        // Pins the order of the keys, upper-case hex digits and a time with milliseconds. Group 1
        // is the tag type, group 2 the count.
        const QRegularExpression shape(QStringLiteral(
            "^\\{\"uid\":\"[0-9A-F]+\",\"tagType\":\"([A-Za-z0-9_]+)\","
            "\"count\":(\\d+),"
            "\"timestamp\":\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\"\\}$"));
        QStringList types;
        for (const QByteArray& line : result.outLines()) {
            const auto match = shape.match(QString::fromUtf8(line));
            ASSERT_TRUE(match.hasMatch()) << line.toStdString();
            types << match.captured(1);
            // Compares two truth values, so it checks both directions: a single inventory must
            // count exactly one sighting, a continuous one more than one.
            EXPECT_EQ(match.captured(2).toInt() > 1, inventoryCase.seenRepeatedly)
                << line.toStdString();
        }
        EXPECT_EQ(types, inventoryCase.types) << result.describe();
        // First-sighting order is the simulator's population order.
        const auto rows = result.json();
        // Each check fits the type at that position: the ISO15 UID begins with E004, the MFC_1k
        // has a four-byte UID (8 hex digits), and the NTAG_213 UID begins with 04.
        EXPECT_TRUE(text(rows[0]["uid"]).startsWith("E004"));
        EXPECT_EQ(text(rows[1]["uid"]).size(), 8);
        EXPECT_TRUE(text(rows[2]["uid"]).startsWith("04"));
    }
}

TEST_F(CliHfTest, ReadAndWriteBlocks) {
    const QStringList found = uids();
    // Fatal, because at(0) and at(2) need the full list.
    ASSERT_EQ(found.size(), 5);
    const QString iso15 = found.at(0);
    const QString ntag = found.at(2);

    const auto block = run({"hf-read", "--uid", iso15, "--block", "0"});
    ASSERT_EQ(block.status, 0) << block.describe();
    ASSERT_EQ(block.outLines().size(), 1);
    // A block of four bytes is printed as 8 hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$"))
                    .match(QString::fromLatin1(block.outLines().first()))
                    .hasMatch())
        << block.describe();

    // NTAG page 0 starts with the first three UID bytes; the tag is only reachable once its
    // type is detected and the reader selected it.
    const auto page = run({"hf-read", "--uid", ntag, "--block", "0"});
    ASSERT_EQ(page.status, 0) << page.describe();
    // Holds only for exactly one line: with none, the right side still has one empty element, and
    // with two it is shorter.
    EXPECT_EQ(page.outLines(), QList<QByteArray>{page.outLines().value(0)});
    EXPECT_TRUE(page.out.startsWith(ntag.left(6).toLatin1())) << page.describe();

    // The confirmation is expected on standard error, not among the data on standard output.
    const auto written = run({"hf-write", "--uid", iso15, "--block", "1", "--data", "11223344"});
    EXPECT_EQ(written.status, 0) << written.describe();
    EXPECT_EQ(written.errLines(), QStringList{"Successfully wrote data to tag " + iso15});

    // Page 0 holds part of the UID and cannot be written, so the tool must report the failure and
    // return 1.
    const auto readOnly = run({"hf-write", "--uid", ntag, "--block", "0", "--data", "11223344"});
    EXPECT_EQ(readOnly.status, 1) << readOnly.describe();
    ASSERT_EQ(readOnly.errLines().size(), 1) << readOnly.describe();
    EXPECT_TRUE(readOnly.errLines().first().startsWith("Failed to write data to tag "))
        << readOnly.describe();

    // The tag has 28 blocks, 0 to 27. Block 80 is refused with the allowed range in the message
    // and nothing on standard output.
    const auto outside = run({"hf-read", "--uid", iso15, "--block", "80"});
    EXPECT_EQ(outside.status, 1) << outside.describe();
    EXPECT_TRUE(outside.out.isEmpty());
    EXPECT_EQ(outside.errLines(),
              QStringList{"RangeError: Invalid value: Not in inclusive range 0..27: 80"});
}

TEST_F(CliHfTest, UnknownUidIsNotFound) {
    // Shares its first four digits with the ISO15 tags, so a match on the beginning of a UID would
    // not be enough.
    const auto result = run({"hf-write", "--uid", "E0040000", "--block", "1", "--data", "00"});
    EXPECT_EQ(result.status, 1) << result.describe();
    EXPECT_EQ(result.errLines(), QStringList{"Tag E0040000 not found"});
}

}  // namespace
}  // namespace tagbench
