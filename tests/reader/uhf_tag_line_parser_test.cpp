/*
 * Checks, table by table, how one line of reader text becomes a tag, an inventory report, an
 * antenna number or a plain integer. A line parser's verdict holds a value, nothing, or a
 * rejection, and the tag tables write these as tag(), kNone and kRejected. A row's line is parsed,
 * expectVerdict compares the kind of outcome, and expectTag compares the fields once a value came
 * back. The tests share no mutable state: switches and antenna count go in as arguments, so no
 * reader or transport is needed.
 */
#include <gtest/gtest.h>

#include "reader/decimal_parser.h"
#include "reader/uhf/uhf_tag_line_parser.h"

namespace tagbench {
namespace {

// Sets just the two switches that decide the columns; other settings keep their defaults.
rfid::UhfInvSettings switches(bool tid, bool rssi) {
    rfid::UhfInvSettings s;
    s.tid = tid;
    s.rssi = rssi;
    return s;
}

struct ExpectedTag {
    QString epc;
    QString tid;
    int rssi;
};

// What a line gives: a tag, nothing (another layout or a reader message), or a rejection.
struct Expected {
    std::optional<ExpectedTag> tag;
    bool rejected = false;
};
const Expected kNone{};
const Expected kRejected{std::nullopt, true};
// Leaves rejected at its default of false, so an expected tag never counts as a rejection too.
Expected tag(QString epc, QString tid, int rssi) {
    return {ExpectedTag{std::move(epc), std::move(tid), rssi}};
}

// Compares the kind of outcome, not the contents, so it serves both plain tags and inventory
// reports. It must return void because ASSERT_EQ leaves the function with a bare return.
template <typename T>
void expectVerdict(const reader::LineVerdict<T>& verdict, const Expected& expected) {
    EXPECT_EQ(verdict.isRejected(), expected.rejected);
    ASSERT_EQ(verdict.value.has_value(), expected.tag.has_value());
}

void expectTag(const rfid::UhfTag& tag, const ExpectedTag& expected) {
    EXPECT_EQ(tag.epc, expected.epc);
    EXPECT_EQ(tag.tid, expected.tid);
    EXPECT_EQ(tag.rssi, expected.rssi);
}

// The number of fields is judged before their contents: with TID on and RSSI off, "E200,E280,-55"
// has three fields instead of two and gives nothing, not a rejection. With the right count, a bad
// field rejects the line. An empty TID passes, as in "E200,,-55", but an empty RSSI does not. A
// switched-off RSSI is expected as 0.
TEST(UhfTagLineTest, TagLinesFollowTheTidAndRssiSwitches) {
    const struct {
        bool tid;
        bool rssi;
        QString line;
        Expected expected;
    } cases[] = {
        {false, false, "3000E2001234", tag("3000E2001234", "", 0)},
        {false, false, "3000E2001234,-61", kNone},
        {false, true, "3000E2001234,-61", tag("3000E2001234", "", -61)},
        {false, true, "3000E2001234", kNone},
        {true, false, "E200,E280", tag("E200", "E280", 0)},
        {true, false, "E200,E280,-55", kNone},
        {true, true, "E200,E280,-55", tag("E200", "E280", -55)},
        {true, true, "E200,,-55", tag("E200", "", -55)},
        {true, true, "E200,E280", kNone},
        {false, false, ",", kNone},
        {true, true, ",,,,,,", kNone},
        // Kept as they stand: lower case is hexadecimal too.
        {true, false, "e200ab,e280", tag("e200ab", "e280", 0)},
        {false, false, "", tag("", "", 0)},
        // The reader's messages are no tags.
        {false, false, "<NO TAGS FOUND>", kNone},
        {true, false, "<X>,E280", kNone},
        // EPC and TID are hexadecimal, or the line is rejected.
        {false, false, " e200 ", kRejected},
        {false, false, "E2\u00b0\u00ff", kRejected},
        {false, false, "=HYPERLINK(1)", kRejected},
        {true, false, "E200,TID?", kRejected},
        {true, true, "E200,0x12,-40", kRejected},
        // RSSI in dBm from -128 to 0; one that does not read is no longer taken as 0.
        {false, true, "E200,-128", tag("E200", "", -128)},
        {false, true, "E200,0", tag("E200", "", 0)},
        {false, true, "E200,+70", kRejected},
        {false, true, "E200,1", kRejected},
        {false, true, "E200,-129", kRejected},
        {false, true, "3000E2001234,abc", kRejected},
        {false, true, "3000E2001234,", kRejected},
        {false, true, "E200,99999999999", kRejected},
        {false, true, "E200,-2147483648", kRejected},
    };
    for (const auto& c : cases) {
        // Names the failing row by its line alone; "E200,E280,-55" appears under two switch
        // settings, so look at the expected values to tell them apart.
        SCOPED_TRACE(c.line.toStdString());
        const auto verdict = reader::parseUhfTag(c.line, switches(c.tid, c.rssi));
        expectVerdict(verdict, c.expected);
        if (verdict.value) {
            expectTag(*verdict.value, *c.expected.tag);
        }
    }
}

// If either switch added a column, the two fields of "E200,-40" would no longer fit the layout and
// no tag would come back.
TEST(UhfTagLineTest, OntAndFsSwitchesDoNotChangeTheLayout) {
    rfid::UhfInvSettings s = switches(false, true);
    s.ont = true;
    s.fs = true;
    const auto tag = reader::parseUhfTag(u"E200,-40", s).value;
    // Stops the test here when there is no tag, since the next line dereferences it.
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->rssi, -40);
}

// The antenna adds one last field to the layout the switches give. With both on, four fields are
// needed, so "E200,E280,2" gives nothing although 2 is a valid antenna. With both off, "E200,3" is
// EPC and antenna.
TEST(UhfTagLineTest, ReportLinesEndWithOneOfTheModelsAntennas) {
    // Antennas count from 1, so 1 to 4 are accepted while 0 and 5 reject the line.
    constexpr int kAntennas = 4;
    const struct {
        bool tid;
        bool rssi;
        QString line;
        Expected expected;
        // Compared just for rows that yield a report; the 0 in the others is a filler.
        int antenna;
    } cases[] = {
        {true, true, "E200,E280,-55,2", tag("E200", "E280", -55), 2},
        {true, false, "E200,E280,2", tag("E200", "E280", 0), 2},
        {false, true, "E200,-70,4", tag("E200", "", -70), 4},
        {false, false, "E200,3", tag("E200", "", 0), 3},
        {false, false, "E200,1", tag("E200", "", 0), 1},
        {false, false, "E200", kNone, 0},
        {false, false, "<NO TAGS FOUND>", kNone, 0},
        {true, true, "E200,E280,2", kNone, 0},
        {false, false, "E200,1,2", kNone, 0},
        // Report lines let "<" into an EPC before: now they are messages like the others.
        {false, false, "<E200>,1", kNone, 0},
        // An antenna the model does not have, or none that reads, rejects the line.
        {false, false, "E200,5", kRejected, 0},
        {false, false, "E200,0", kRejected, 0},
        {false, false, "E200,15000", kRejected, 0},
        {false, false, "E200,x", kRejected, 0},
        {false, false, "E200,", kRejected, 0},
        {false, true, "E200,+70,1", kRejected, 0},
        {true, false, "E200,E28G,1", kRejected, 0},
        {false, false, "E2 00,1", kRejected, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto verdict =
            reader::parseInventoryReport(c.line, switches(c.tid, c.rssi), kAntennas);
        expectVerdict(verdict, c.expected);
        if (verdict.value) {
            expectTag(verdict.value->tag, *c.expected.tag);
            EXPECT_EQ(verdict.value->antenna, c.antenna);
        }
    }
}

// Antenna 0 is the result for a line that names none, such as "<ROUND FINISHED>", yet an explicit
// "ANT=0" is rejected. An "ANT" without its equals sign is rejected too, not read as absent.
TEST(UhfTagLineTest, RoundEndsNameOneOfTheModelsAntennasOrNone) {
    constexpr int kAntennas = 4;
    const struct {
        QString line;
        bool cycleEnd;
        std::optional<int> antenna;  // absent: rejected, and published with antenna 0
    } cases[] = {
        {"<ROUND FINISHED, ANT=3>", true, 3},
        {"+CMINV: <ROUND FINISHED, ANT=4>", true, 4},
        {"+CINV: <ROUND FINISHED>", true, 0},
        {"<ROUND FINISHED ANT 2>", true, std::nullopt},
        {"<ROUND FINISHED, ANT=3>>", true, 3},
        {"<ROUND FINISHED, ANT=>", true, std::nullopt},
        {"<ROUND FINISHED, ANT=x>", true, std::nullopt},
        {"<ROUND FINISHED, ANT=99999999999>", true, std::nullopt},
        {"+CMINV: <ROUND FINISHED, ANT=12>", true, std::nullopt},
        {"<ROUND FINISHED, ANT=0>", true, std::nullopt},
        {"<round finished, ANT=3>", false, 3},
        {"E200", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The two functions are checked independently: the lower-case round line is no cycle end,
        // but its antenna still reads as 3.
        EXPECT_EQ(reader::isCycleEnd(c.line), c.cycleEnd);
        const auto antenna = reader::parseAntenna(c.line, kAntennas);
        EXPECT_EQ(antenna.value, c.antenna);
        // There is no "nothing" outcome here: a missing value always means a rejection.
        EXPECT_EQ(antenna.isRejected(), !c.antenna.has_value());
    }
}

// A sign and leading zeros are accepted, while spaces, fractions, hexadecimal prefixes and digits
// outside ASCII are not. Values one step beyond either end of the 32-bit range give no value
// instead of wrapping or clamping.
TEST(DecimalParserTest, ReadsOnlyWholeDecimalIntegers) {
    const struct {
        QString text;
        // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit
        // int, and negating it would give a wider type.
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"-61", -61},
        {"+5", 5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"\u0663", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader::parseDecimal(c.text), c.value) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace tagbench
