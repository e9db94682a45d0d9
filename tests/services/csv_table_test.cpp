// CSV text of the tag table and the names of CSV files.
#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>
#include <cctype>

#include <qcoro/qcorotask.h>

#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/csv/csv_file_name.h"
#include "services/csv/csv_table.h"
#include "support/qstring_printer.h"

namespace tagbench {
namespace {

// Month, day, hour, minute and second all have one digit, so padding shows: a table cell reads
// 3/7/2024 09:05:03, with only the time padded, while the file name reads 2024-3-7T9-5-3.
const QDateTime kMorning(QDate(2024, 3, 7), QTime(9, 5, 3));

// Rows share the fixed time, which keeps the expected texts constant. The antenna goes into the
// row, but no case here has a column for it.
rfid::InventoryResultPtr uhfRow(const QString& epc, const QString& tid, int rssi, int antenna,
                                int count) {
    return std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{epc, tid, rssi}, antenna,
                                                      kMorning, count);
}

// The count is fixed at 2, hence the 2 that ends each HF line in the expected texts.
rfid::InventoryResultPtr hfRow(const QString& uid, rfid::TagType type) {
    return std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{uid, type}, kMorning, 2);
}

// The columns both form the header line and pick, by title, the cells of each row; expected is the
// whole text.
struct TextCase {
    const char* name;
    QStringList columns;
    QList<rfid::InventoryResultPtr> rows;
    QString expected;
};

// gtest finds this through argument-dependent lookup. Without it a failing case would be printed
// as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvTextCases : public ::testing::TestWithParam<TextCase> {};

// Both writers are held to one expected text, so the sliced one cannot drift from the direct one.
// waitFor runs an event loop until the coroutine has finished.
TEST_P(CsvTextCases, LayOutTheTable) {
    EXPECT_EQ(QString::fromUtf8(services::csvText(GetParam().columns, GetParam().rows)),
              GetParam().expected);
    EXPECT_EQ(QString::fromUtf8(
                  QCoro::waitFor(services::csvTextInSlices(GetParam().columns, GetParam().rows))),
              GetParam().expected);
}

// The header ends with a line feed even without columns or rows. Rows are only separated by one,
// so a text with rows has none at its end. A column that the row's kind lacks gives an empty cell:
// under UID, EPC, Count a UHF row becomes ",E200,1" and an HF row "E004,,2".
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvTextCases,
    ::testing::Values(
        TextCase{"no reader", {}, {}, "\n"},
        TextCase{"no rows", {"EPC", "Timestamp", "Count"}, {}, "EPC,Timestamp,Count\n"},
        TextCase{"uhf rows",
                 {"EPC", "TID", "RSSI", "Timestamp", "Count"},
                 {uhfRow("E200", "E280", -61, 1, 1), uhfRow("E201", "", 0, 2, 14)},
                 "EPC,TID,RSSI,Timestamp,Count\n"
                 "E200,E280,-61,3/7/2024 09:05:03,1\n"
                 "E201,,0,3/7/2024 09:05:03,14"},
        TextCase{"hf rows",
                 {"UID", "Tag Type", "Timestamp", "Count"},
                 {hfRow("E004A1", rfid::TagType::ISO15), hfRow("04B3", rfid::TagType::NTAG_213)},
                 "UID,Tag Type,Timestamp,Count\n"
                 "E004A1,ISO15693,3/7/2024 09:05:03,2\n"
                 "04B3,Ntag 213,3/7/2024 09:05:03,2"},
        // A UID is the reader's whole answer; a comma in it must not shift the later columns.
        TextCase{"comma quoted",
                 {"UID", "Count"},
                 {hfRow("04B3,MF", rfid::TagType::unknown)},
                 "UID,Count\n\"04B3,MF\",2"},
        TextCase{"quotes doubled",
                 {"UID", "Count"},
                 {hfRow("a\"b", rfid::TagType::unknown)},
                 "UID,Count\n\"a\"\"b\",2"},
        TextCase{"line breaks quoted",
                 {"UID", "Count"},
                 {hfRow("a\rb", rfid::TagType::unknown), hfRow("c\nd", rfid::TagType::unknown)},
                 "UID,Count\n\"a\rb\",2\n\"c\nd\",2"},
        TextCase{"other kind's columns empty",
                 {"UID", "EPC", "Count"},
                 {uhfRow("E200", "", 0, 1, 1), hfRow("E004", rfid::TagType::MFC)},
                 "UID,EPC,Count\n,E200,1\nE004,,2"}),
    [](const auto& info) {
        // gtest takes only letters, digits and underscores in a case name, so "other kind's
        // columns empty" becomes other_kind_s_columns_empty.
        std::string name = info.param.name;
        for (char& c : name) {
            // The cast matters where char is signed: isalnum is undefined for negative values
            // other than EOF.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

struct CellCase {
    const char* name;
    QString text;
    QString expected;
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvCells : public ::testing::TestWithParam<CellCase> {};

// The apostrophe goes in before the quoting, so "\r=1+1" has it inside the quotes. A replaced
// control character counts as ordinary text: a NUL before "=1+1" gives U+FFFD and no apostrophe.
TEST_P(CsvCells, AreWrittenSoThatASpreadsheetRunsNothing) {
    EXPECT_EQ(services::csvCell(GetParam().text), GetParam().expected);
}

// Takes the place of control characters one for one, so a text keeps its length: seven of them in
// a row give seven of these.
const QString kReplaced(QChar::ReplacementCharacter);

// A leading minus is left alone only before digits with at most one point, which needs digits on
// both sides: -61 and -61.5 stay, while "-61.", "-.5" and "-6.1.5" get the apostrophe. A leading
// plus gets it even before a plain number. Tab, CR and LF are kept; a tab alone does not cause
// quotes, a line break does. Replacement ends at U+009F, so U+00A0 passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvCells,
    ::testing::Values(
        CellCase{"epc", "E2003412DC03011882561A85", "E2003412DC03011882561A85"},
        CellCase{"empty", "", ""}, CellCase{"equals", "=1+1", "'=1+1"},
        CellCase{"plus", "+1-1", "'+1-1"}, CellCase{"minus", "-2+3", "'-2+3"},
        CellCase{"at", "@SUM(1+1)", "'@SUM(1+1)"}, CellCase{"tab", "\t=1+1", "'\t=1+1"},
        CellCase{"cr", "\r=1+1", "\"'\r=1+1\""},
        CellCase{"formula with commas and quotes", "=HYPERLINK(\"http://x\",\"y\")",
                 "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        CellCase{"only a lead", "-", "'-"}, CellCase{"lead inside", "E2=1+1", "E2=1+1"},
        // A negative whole number, as an RSSI is written, is a number and stays one.
        CellCase{"negative number", "-61", "-61"}, CellCase{"negative then text", "-61a", "'-61a"},
        CellCase{"negative decimal", "-61.5", "-61.5"},
        CellCase{"negative then point", "-.5", "'-.5"}, CellCase{"point last", "-61.", "'-61."},
        CellCase{"two points", "-6.1.5", "'-6.1.5"}, CellCase{"two minus", "--61", "'--61"},
        CellCase{"positive sign", "+70", "'+70"},
        CellCase{"nul", "E2" + QString(QChar(0)) + "00", "E2" + kReplaced + "00"},
        CellCase{"escape", "\x1b[31mE200", kReplaced + "[31mE200"},
        CellCase{"every other c0", QString::fromLatin1("\x01\x07\x08\x0b\x0c\x0e\x1f"),
                 QString(7, QChar::ReplacementCharacter)},
        CellCase{"del", "E2\x7f", "E2" + kReplaced},
        CellCase{"c1", QString::fromUtf16(u"\u0080E\u0085\u009b\u009f"),
                 kReplaced + "E" + QString(3, QChar::ReplacementCharacter)},
        CellCase{"replaced before a lead", QString(QChar(0)) + "=1+1", kReplaced + "=1+1"},
        CellCase{"tab and line feed inside", "a\tb\nc", "\"a\tb\nc\""},
        CellCase{"printable beyond c1", QString::fromUtf16(u"\u00a0\u00c4"),
                 QString::fromUtf16(u"\u00a0\u00c4")}),
    [](const auto& info) {
        // gtest also refuses two equal names in one suite, so case names must still differ after
        // this replacement.
        std::string name = info.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// Runs the cell rules through a whole table: the EPC and TID texts get their apostrophes, while an
// RSSI of -61 passes as a number.
TEST(CsvTextTest, ReaderTextsAreNeutralisedAndProgramNumbersKept) {
    const QStringList columns{"EPC", "TID", "RSSI", "Count"};
    const QList<rfid::InventoryResultPtr> rows{uhfRow("=1+1", "@A\x1b", -61, 1, 1),
                                               uhfRow("-2+3", "E280", 0, 1, 12)};
    const QByteArray text = services::csvText(columns, rows);
    EXPECT_EQ(QString::fromUtf8(text),
              "EPC,TID,RSSI,Count\n'=1+1,'@A" + kReplaced + ",-61,1\n'-2+3,E280,0,12");
    EXPECT_EQ(QCoro::waitFor(services::csvTextInSlices(columns, rows)), text);
}

TEST(CsvTextTest, IsUtf8) {
    const QByteArray text =
        services::csvText({"UID"}, {hfRow(QString::fromUtf8("Ä"), rfid::TagType::unknown)});
    // Bytes are compared here, not decoded text: the letter must come out as C3 84, and no byte
    // order mark may precede the header.
    EXPECT_EQ(text, QByteArray("UID\n\xC3\x84"));
}

TEST(CsvTextTest, ALargeTableIsWrittenInSlicesWithTheEventLoopRunningBetween) {
    // Builds fresh rows on each call, so the expected text at the end does not depend on the list
    // that gets cleared.
    const auto table = [] {
        QList<rfid::InventoryResultPtr> rows;
        for (int i = 0; i < 30000; ++i) {
            // The comma in the TID makes each row need quoting. The remainder keeps the sign of
            // -i, so the RSSI runs from 0 down to -89; row 95 has -5.
            rows.append(
                uhfRow(QString::number(0xE2000000 + i, 16).toUpper(), "T,1", -i % 90, 1, i));
        }
        return rows;
    };
    const QStringList columns{"EPC", "TID", "RSSI", "Timestamp", "Count"};
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    // A zero interval fires as soon as the loop gets a turn, so turns shows whether the writing
    // let go of the thread.
    ticker.start(0);
    // The table changes while it is written: the text holds the rows listed at the call.
    QList<rfid::InventoryResultPtr> rows = table();
    auto writing = services::csvTextInSlices(columns, rows);
    // No event loop has run since the call, so what is still unwritten must come from rows the
    // coroutine holds itself.
    rows.clear();
    const QByteArray text = QCoro::waitFor(std::move(writing));
    ticker.stop();
    // Zero would mean that the whole text was built without giving the loop a single turn.
    EXPECT_GT(turns, 0);
    EXPECT_EQ(text, services::csvText(columns, table()));
}

struct NameCase {
    QDateTime time;
    QString expected;
};

class CsvFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CsvFileNames, UseTheTimeWithoutLeadingZeros) {
    EXPECT_EQ(services::csvFileName(GetParam().time), GetParam().expected);
}

// Hyphens part the time as well, since Windows allows no colon in a file name. Midnight keeps one
// digit per part, 0-0-0.
INSTANTIATE_TEST_SUITE_P(Cases, CsvFileNames,
                         ::testing::Values(NameCase{kMorning, "2024-3-7T9-5-3_reader-data.csv"},
                                           NameCase{
                                               QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)),
                                               "2025-12-31T23-59-59_reader-data.csv"},
                                           NameCase{QDateTime(QDate(2026, 1, 10), QTime(0, 0, 0)),
                                                    "2026-1-10T0-0-0_reader-data.csv"}));

// A folder given with or without its trailing separator must lead to the same path, with one
// separator before the name. On Windows the second call mixes slashes with a backslash, and the
// result is still expected in native form.
TEST(CsvFilePathTest, PutsTheFileInsideTheFolder) {
    const QString name = "2024-3-7T9-5-3_reader-data.csv";
    const QString sep = QDir::separator();
    EXPECT_EQ(services::csvFilePath("/data/logs", kMorning),
              QDir::toNativeSeparators("/data/logs/") + name);
    EXPECT_EQ(services::csvFilePath("/data/logs" + sep, kMorning),
              QDir::toNativeSeparators("/data/logs/") + name);
}

}  // namespace
}  // namespace tagbench
