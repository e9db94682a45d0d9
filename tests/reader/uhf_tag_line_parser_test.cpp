/*
 * Checks the functions that split tag lines, inventory reports and round ends, and the strict
 * decimal parser, by calling them directly without a reader or transport. The switches decide how
 * many comma-separated fields a line must have: a wrong count yields no tag, while an unreadable
 * number in the right place keeps the tag and falls back to a default.
 */
#include <gtest/gtest.h>

#include "reader/decimal_parser.h"
#include "reader/uhf/uhf_tag_line_parser.h"

namespace tagbench {
namespace {

// Sets just the two switches that change the field count; the others keep the defaults of
// UhfInvSettings.
rfid::UhfInvSettings switches(bool tid, bool rssi) {
    rfid::UhfInvSettings s;
    s.tid = tid;
    s.rssi = rssi;
    return s;
}

// A field whose switch is off is expected as an empty tid or an rssi of 0.
struct ExpectedTag {
    QString epc;
    QString tid;
    int rssi;
};

// A line needs one field for the EPC plus one for each switch that is on. With both on,
// "E200,E280,-55" is a tag and "E200,E280" is not. An empty field still counts, so "E200,,-55"
// gives an empty tid. An rssi that is no number or does not fit an int becomes 0.
TEST(UhfTagLineTest, TagLinesFollowTheTidAndRssiSwitches) {
    const struct {
        bool tid;
        bool rssi;
        QString line;
        std::optional<ExpectedTag> tag;
    } cases[] = {
        {false, false, "3000E2001234", ExpectedTag{"3000E2001234", "", 0}},
        {false, false, "3000E2001234,-61", std::nullopt},
        {false, true, "3000E2001234,-61", ExpectedTag{"3000E2001234", "", -61}},
        {false, true, "3000E2001234,abc", ExpectedTag{"3000E2001234", "", 0}},
        {false, true, "3000E2001234,", ExpectedTag{"3000E2001234", "", 0}},
        {false, true, "3000E2001234", std::nullopt},
        {true, false, "E200,E280", ExpectedTag{"E200", "E280", 0}},
        {true, false, "E200,E280,-55", std::nullopt},
        {true, true, "E200,E280,-55", ExpectedTag{"E200", "E280", -55}},
        {true, true, "E200,,-55", ExpectedTag{"E200", "", -55}},
        {true, true, "E200,E280", std::nullopt},
        // Taken as they stand: no trimming, no case change, bytes above 0x7F kept.
        {false, false, " e200 ", ExpectedTag{" e200 ", "", 0}},
        {false, false, "E2\u00b0\u00ff", ExpectedTag{"E2\u00b0\u00ff", "", 0}},
        {false, false, "", ExpectedTag{"", "", 0}},
        {false, false, ",", std::nullopt},
        {true, true, ",,,,,,", std::nullopt},
        {false, true, "E200,99999999999", ExpectedTag{"E200", "", 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto tag = reader::parseUhfTag(c.line, switches(c.tid, c.rssi));
        // Has to be an ASSERT: the checks below read c.tag, which must not be dereferenced when
        // empty. A mismatch ends the test and skips the remaining cases.
        ASSERT_EQ(tag.has_value(), c.tag.has_value());
        if (tag) {
            EXPECT_EQ(tag->epc, c.tag->epc);
            EXPECT_EQ(tag->tid, c.tag->tid);
            EXPECT_EQ(tag->rssi, c.tag->rssi);
        }
    }
}

TEST(UhfTagLineTest, OntAndFsSwitchesDoNotChangeTheLayout) {
    rfid::UhfInvSettings s = switches(false, true);
    s.ont = true;
    s.fs = true;
    const auto tag = reader::parseUhfTag(u"E200,-40", s);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->rssi, -40);
}

// The antenna adds one field to the count, so "E200,E280,2" is a report with tid alone switched on
// but one field short with both on. An unreadable or empty antenna becomes 1 and the row is kept.
TEST(UhfTagLineTest, ReportLinesEndWithTheirAntenna) {
    const struct {
        bool tid;
        bool rssi;
        QString line;
        std::optional<ExpectedTag> tag;
        // Compared only when a row comes back; the 0 in rejected cases is a filler.
        int antenna;
    } cases[] = {
        {true, true, "E200,E280,-55,2", ExpectedTag{"E200", "E280", -55}, 2},
        {true, false, "E200,E280,2", ExpectedTag{"E200", "E280", 0}, 2},
        {false, true, "E200,-70,4", ExpectedTag{"E200", "", -70}, 4},
        {false, false, "E200,3", ExpectedTag{"E200", "", 0}, 3},
        {false, false, "E200,x", ExpectedTag{"E200", "", 0}, 1},
        {false, false, "E200,", ExpectedTag{"E200", "", 0}, 1},
        {false, false, "E200", std::nullopt, 0},
        {false, false, "<NO TAGS FOUND>", std::nullopt, 0},
        {true, true, "E200,E280,2", std::nullopt, 0},
        {false, false, "E200,1,2", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto row = reader::parseInventoryReport(c.line, switches(c.tid, c.rssi));
        ASSERT_EQ(row.has_value(), c.tag.has_value());
        if (row) {
            EXPECT_EQ(row->tag.epc, c.tag->epc);
            EXPECT_EQ(row->tag.tid, c.tag->tid);
            EXPECT_EQ(row->tag.rssi, c.tag->rssi);
            EXPECT_EQ(row->antenna, c.antenna);
        }
    }
}

// Both functions run on every line and answer independently: the lower-case line is no round end,
// yet its antenna 3 is still found. A command prefix before the bracket does not matter to either.
TEST(UhfTagLineTest, RoundEndsNameTheirAntennaOrZero) {
    const struct {
        QString line;
        bool cycleEnd;
        int antenna;
    } cases[] = {
        {"<ROUND FINISHED, ANT=3>", true, 3},
        {"+CMINV: <ROUND FINISHED, ANT=12>", true, 12},
        {"+CINV: <ROUND FINISHED>", true, 0},
        {"<ROUND FINISHED, ANT=>", true, 0},
        // Not a number after "=": published with antenna 0 rather than dropped.
        {"<ROUND FINISHED, ANT=x>", true, 0},
        {"<ROUND FINISHED ANT 2>", true, 0},
        {"<ROUND FINISHED, ANT=3>>", true, 3},
        {"<ROUND FINISHED, ANT=99999999999>", true, 0},
        {"<round finished, ANT=3>", false, 3},
        {"E200", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(reader::isCycleEnd(c.line), c.cycleEnd);
        EXPECT_EQ(reader::parseAntenna(c.line), c.antenna);
    }
}

TEST(DecimalParserTest, ReadsOnlyWholeDecimalIntegers) {
    const struct {
        QString text;
        // No value marks a rejected text, which keeps it apart from a real 0. The lowest int is
        // written as a subtraction because 2147483648 itself does not fit an int.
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
        // The text is streamed into the message so that a failing case can be identified, and
        // EXPECT lets the remaining cases run.
        EXPECT_EQ(reader::parseDecimal(c.text), c.value) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace tagbench
