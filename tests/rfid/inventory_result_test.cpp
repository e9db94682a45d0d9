#include <gtest/gtest.h>

#include <set>

#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"

using namespace tagbench;

namespace {

// Builds a local time; months and days count from 1.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Month, day, hour, minute and second all have a single digit, so any wrong padding shows in the
// expected text.
const QDateTime kMorning = at(2024, 3, 7, 9, 5, 3);

rfid::HfInventoryResult hfRow(const QString& uid, rfid::TagType type, QDateTime when = kMorning,
                              int count = 1) {
    return rfid::HfInventoryResult(rfid::HfTag{uid, type}, std::move(when), count);
}

// Leaving out the TID and RSSI gives an empty text and 0, the state of a row from an inventory
// that did not read them.
rfid::UhfInventoryResult uhfRow(const QString& epc, const QString& tid = {}, int rssi = 0,
                                int antenna = 1, QDateTime when = kMorning, int count = 1) {
    return rfid::UhfInventoryResult(rfid::UhfTag{epc, tid, rssi}, antenna, std::move(when), count);
}

TEST(TableTimestamp, MonthDayYearThenPaddedTime) {
    const std::pair<QDateTime, const char*> cases[] = {
        {kMorning, "3/7/2024 09:05:03"},
        {at(2024, 12, 25, 23, 59, 59, 999), "12/25/2024 23:59:59"},
        {at(2000, 1, 1, 0, 0, 0), "1/1/2000 00:00:00"},
        {at(1999, 10, 31, 12, 30, 7), "10/31/1999 12:30:07"},
    };
    for (const auto& [when, text] : cases) {
        EXPECT_EQ(rfid::formatTableTimestamp(when), QLatin1String(text));
        // Holds the formatter to Qt's own result for the same pattern, so it may be written
        // differently but must not deviate. Milliseconds are cut off, not rounded: 59.999 seconds
        // stays 59.
        EXPECT_EQ(rfid::formatTableTimestamp(when),
                  when.toString(QStringLiteral("M/d/yyyy HH:mm:ss")));
    }
}

TEST(TableHeaders, HfColumns) {
    EXPECT_EQ(rfid::HfInventoryResult::getTableHeaders(),
              (QStringList{"UID", "Tag Type", "Timestamp", "Count"}));
}

// The flags only add columns and never reorder them: "Last Antenna" goes between "Timestamp" and
// "Count", while TID and RSSI follow the EPC.
TEST(TableHeaders, UhfColumnsFollowTheFlags) {
    const struct {
        bool tid, rssi, antenna;
        QStringList expected;
    } cases[] = {
        {false, false, false, {"EPC", "Timestamp", "Count"}},
        {true, false, false, {"EPC", "TID", "Timestamp", "Count"}},
        {false, true, false, {"EPC", "RSSI", "Timestamp", "Count"}},
        {false, false, true, {"EPC", "Timestamp", "Last Antenna", "Count"}},
        {true, true, false, {"EPC", "TID", "RSSI", "Timestamp", "Count"}},
        {true, true, true, {"EPC", "TID", "RSSI", "Timestamp", "Last Antenna", "Count"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rfid::UhfInventoryResult::getTableHeaders(c.tid, c.rssi, c.antenna), c.expected)
            << c.tid << c.rssi << c.antenna;
        // The decoded EPC, when offered, comes right after the EPC.
        QStringList withDecoded = c.expected;
        withDecoded.insert(1, QStringLiteral("Decoded"));
        EXPECT_EQ(rfid::UhfInventoryResult::getTableHeaders(c.tid, c.rssi, c.antenna, true),
                  withDecoded);
    }
}

TEST(TableHeaders, TheHistoryColumnsAreOptional) {
    using C = rfid::TableColumn;
    const std::set<C> optional = {C::decoded, C::rssiMin, C::rssiMean, C::rssiMax, C::firstSeen};
    for (const auto& entry : rfid::enumValues<rfid::TableColumn>()) {
        if (entry.value == C::antennaCount) {
            continue;
        }
        EXPECT_EQ(rfid::isOptionalColumn(QString(entry.text)), optional.contains(entry.value))
            << entry.text.data();
    }
    EXPECT_TRUE(rfid::isOptionalColumn(u"Ant 1"));
    EXPECT_TRUE(rfid::isOptionalColumn(u"Ant 12"));
    EXPECT_FALSE(rfid::isOptionalColumn(u"Ant "));
    EXPECT_FALSE(rfid::isOptionalColumn(u"decoded"));
    EXPECT_FALSE(rfid::isOptionalColumn(u"first seen"));
}

TEST(TableHeaders, HistoryAndAntennaColumns) {
    EXPECT_EQ(rfid::HfInventoryResult::getTableHeaders(true),
              (QStringList{"UID", "Tag Type", "First seen", "Timestamp", "Count"}));
    const struct {
        bool rssi;
        int antennas;
        QStringList expected;
    } cases[] = {
        {false, 0, {"EPC", "Decoded", "First seen", "Timestamp", "Last Antenna", "Count"}},
        {true,
         0,
         {"EPC", "Decoded", "RSSI", "RSSI min", "RSSI mean", "RSSI max", "First seen", "Timestamp",
          "Last Antenna", "Count"}},
        {false,
         4,
         {"EPC", "Decoded", "First seen", "Timestamp", "Last Antenna", "Count", "Ant 1", "Ant 2",
          "Ant 3", "Ant 4"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            rfid::UhfInventoryResult::getTableHeaders(false, c.rssi, true, true, true, c.antennas),
            c.expected)
            << c.rssi << c.antennas;
    }
    // Never more antenna columns than the bound.
    EXPECT_EQ(rfid::UhfInventoryResult::getTableHeaders(false, false, true, false, false, 1000)
                  .filter(QStringLiteral("Ant "))
                  .size(),
              rfid::kMaxAntennaColumns);
}

TEST(TableHeaders, AntennaColumnNames) {
    const std::pair<const char*, int> cases[] = {
        {"Ant 1", 1},  {"Ant 4", 4},  {"Ant 64", 64}, {"Ant 65", 0},  {"Ant 0", 0},
        {"Ant 01", 0}, {"Ant ", 0},   {"Ant", 0},     {"Ant +1", 0},  {"Ant 1x", 0},
        {"ant 1", 0},  {"Ant  1", 0}, {"Ant -1", 0},  {"Ant 100", 0}, {"Count", 0},
    };
    for (const auto& [text, antenna] : cases) {
        const QString name = QString::fromLatin1(text);
        EXPECT_EQ(rfid::antennaOfColumn(name), antenna) << text;
        if (name != u"Count") {
            EXPECT_EQ(rfid::tableColumnFromName(name),
                      antenna > 0 ? rfid::TableColumn::antennaCount : rfid::TableColumn::other)
                << text;
        }
    }
    for (int antenna = 1; antenna <= rfid::kMaxAntennaColumns; ++antenna) {
        EXPECT_EQ(rfid::antennaOfColumn(rfid::antennaColumnName(antenna)), antenna);
    }
}

TEST(TableData, HfRowCells) {
    const auto row =
        hfRow(QStringLiteral("E0040150A1B2C3D4"), rfid::TagType::TagNPlay, kMorning, 12);
    // The result has one cell per requested header, in the order requested. Columns of the other
    // row kind, unknown names, wrong case and the empty name all give an empty cell, so cells stay
    // aligned with the headers.
    const QStringList headers{"UID",          "Tag Type", "EPC",   "TID", "RSSI", "Timestamp",
                              "Last Antenna", "Count",    "Bogus", "uid", ""};
    EXPECT_EQ(row.toTableData(headers), (QStringList{"E0040150A1B2C3D4", "Unknown", "", "", "",
                                                     "3/7/2024 09:05:03", "", "12", "", "", ""}));
    EXPECT_EQ(hfRow("1", rfid::TagType::MFC_1k).toTableData({"Tag Type"}),
              QStringList{"Mifare Classic"});
    EXPECT_TRUE(row.toTableData({}).isEmpty());
}

TEST(TableData, UhfRowCells) {
    const auto row = uhfRow(QStringLiteral("3000E200"), QStringLiteral("E2801160"), -61, 3,
                            at(2024, 11, 2, 17, 45, 0), 2);
    const QStringList headers{"UID",       "Tag Type",     "EPC",   "TID",           "RSSI",
                              "Timestamp", "Last Antenna", "Count", "Unknown Column"};
    EXPECT_EQ(row.toTableData(headers), (QStringList{"", "", "3000E200", "E2801160", "-61",
                                                     "11/2/2024 17:45:00", "3", "2", ""}));
    EXPECT_EQ(row.toTableData({"Decoded"}), QStringList{""}) << "not a GS1 EPC";
    // The decoded cell is derived from the EPC when asked for; the row was not given a URI.
    EXPECT_EQ(uhfRow("3074257BF7194E4000001A85").toTableData({"EPC", "Decoded"}),
              (QStringList{"3074257BF7194E4000001A85", "urn:epc:id:sgtin:0614141.812345.6789"}));
    // The UID has the same digits as a decodable EPC, yet an HF row does not decode it.
    EXPECT_EQ(hfRow("3074257BF7194E4000001A85", rfid::TagType::ISO15).toTableData({"Decoded"}),
              QStringList{""});
    // Without TID and RSSI in the inventory the cells are empty and zero.
    EXPECT_EQ(uhfRow("ABCD").toTableData({"TID", "RSSI", "Last Antenna"}),
              (QStringList{"", "0", "1"}));
}

// Rows that differ only in the named column, and the expected sign of a.compareTo(b).
struct OrderCase {
    const char* column;
    // Holds a function that builds the row, not the row itself, so each case creates its rows only
    // when the loop reaches it.
    std::function<rfid::InventoryResultPtr()> a;
    std::function<rfid::InventoryResultPtr()> b;
    int sign;
};

// Row is named by the caller and the argument types are deduced. The arguments are captured by
// copy, so the function may be called after the originals are gone, and each call makes a new row.
template <typename Row, typename... Args>
std::function<rfid::InventoryResultPtr()> make(Args... args) {
    return [=] { return std::make_shared<Row>(args...); };
}

// Returns a builder, not a row: a second pair of parentheses, as in the sorting test, creates the
// row. The text is read as UTF-8 so that cases can spell non-ASCII characters as escaped bytes.
auto hf(const char* uid, rfid::TagType type = rfid::TagType::ISO15, QDateTime when = kMorning,
        int count = 1) {
    return make<rfid::HfInventoryResult>(rfid::HfTag{QString::fromUtf8(uid), type}, when, count);
}

auto uhf(const char* epc, const char* tid = "", int rssi = 0, int antenna = 1,
         QDateTime when = kMorning, int count = 1) {
    return make<rfid::UhfInventoryResult>(
        rfid::UhfTag{QString::fromUtf8(epc), QString::fromUtf8(tid), rssi}, antenna, when, count);
}

// Reduces a comparison result to -1, 0 or 1, since only its sign is meaningful: -70 gives 0 - 1 =
// -1, and 5 gives 1 - 0 = 1.
int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(CompareTo, OrdersEachColumn) {
    // One millisecond apart, so both print the same in the table and yet must sort as different.
    const QDateTime later = kMorning.addMSecs(1);
    // In the surrogate case, U+10000 is stored as D800 DC00, and D800 is below FFFF, so it sorts
    // first although its code point is larger. The UTC case is the same instant in another time
    // zone and must compare equal. Rows of different kinds compare equal even in a column both
    // have.
    const OrderCase cases[] = {
        // Texts: code-unit order, upper case before lower case, prefix first.
        {"UID", hf("ABC"), hf("abc"), -1},
        {"UID", hf("Z"), hf("a"), -1},
        {"UID", hf("AB"), hf("ABC"), -1},
        {"UID", hf("B"), hf("AB"), 1},
        {"UID", hf("E004"), hf("E004"), 0},
        {"UID", hf("\xef\xbf\xbf"), hf("\xf0\x90\x80\x80"), 1},  // U+FFFF after a surrogate pair
        {"EPC", uhf("30"), uhf("3000"), -1},
        {"EPC", uhf("ff"), uhf("FF"), 1},
        {"TID", uhf("1", "E280"), uhf("1", ""), 1},
        {"TID", uhf("1", "E280"), uhf("1", "e280"), -1},
        // Tag types by the text shown, not by declaration order.
        {"Tag Type", hf("1", rfid::TagType::ISO15), hf("1", rfid::TagType::MFC), -1},
        {"Tag Type", hf("1", rfid::TagType::MFC), hf("1", rfid::TagType::NTAG_213), -1},
        {"Tag Type", hf("1", rfid::TagType::MFC), hf("1", rfid::TagType::MFC_1k), 0},
        {"Tag Type", hf("1", rfid::TagType::TagNPlay), hf("1", rfid::TagType::unknown), 0},
        {"Tag Type", hf("1", rfid::TagType::TagNPlay), hf("1", rfid::TagType::NTAG), 1},
        {"Tag Type", hf("1", rfid::TagType::unknown), hf("1", rfid::TagType::ISO15), 1},
        // Numbers numerically, not as text.
        {"Count", hf("1", rfid::TagType::ISO15, kMorning, 9),
         hf("1", rfid::TagType::ISO15, kMorning, 10), -1},
        {"Count", uhf("1", "", 0, 1, kMorning, 100), uhf("1", "", 0, 1, kMorning, 20), 1},
        {"RSSI", uhf("1", "", -70), uhf("1", "", -9), -1},
        {"RSSI", uhf("1", "", -5), uhf("1", "", -5), 0},
        {"Last Antenna", uhf("1", "", 0, 10), uhf("1", "", 0, 2), 1},
        {"Timestamp", hf("1", rfid::TagType::ISO15, kMorning), hf("1", rfid::TagType::ISO15, later),
         -1},
        {"Timestamp", uhf("1", "", 0, 1, later), uhf("1", "", 0, 1, kMorning), 1},
        {"Timestamp", uhf("1", "", 0, 1, kMorning.toUTC()), uhf("1", "", 0, 1, kMorning), 0},
        // Decoded URIs as text; an EPC without one sorts first.
        {"Decoded", uhf("3074257BF7194E4000001A85"), uhf("3174257BF4499602D2000000"), -1},
        {"Decoded", uhf("30"), uhf("3174257BF4499602D2000000"), -1},
        {"Decoded", uhf("30"), uhf("E2"), 0},
        // Columns the kind does not offer, and mixed kinds.
        {"EPC", hf("A"), hf("B"), 0},
        {"UID", uhf("A"), uhf("B"), 0},
        {"Tag Type", uhf("A"), uhf("B"), 0},
        {"RSSI", hf("A"), hf("B"), 0},
        {"Nonsense", uhf("A"), uhf("B"), 0},
        {"Count", hf("A", rfid::TagType::ISO15, kMorning, 1), uhf("A", "", 0, 1, kMorning, 5), 0},
        {"Timestamp", uhf("A", "", 0, 1, kMorning), hf("A", rfid::TagType::ISO15, later), 0},
    };
    for (const auto& c : cases) {
        const auto a = c.a();
        const auto b = c.b();
        EXPECT_EQ(sign(a->compareTo(*b, QString::fromLatin1(c.column))), c.sign)
            << c.column << ": " << a->toString().toStdString() << " vs "
            << b->toString().toStdString();
        // Swapping the rows must flip the sign, and 0 must stay 0; a sort relies on this to give a
        // consistent order.
        EXPECT_EQ(sign(b->compareTo(*a, QString::fromLatin1(c.column))), -c.sign) << "reversed";
    }
}

TEST(CompareTo, SortsATableByTagType) {
    QList<rfid::InventoryResultPtr> rows{
        hf("1", rfid::TagType::NTAG_213)(), hf("2", rfid::TagType::TagNPlay)(),
        hf("3", rfid::TagType::ISO15)(), hf("4", rfid::TagType::MFC_1k)(),
        hf("5", rfid::TagType::MF_UL)()};
    // The comparison must be strict: with <= 0, equal rows would each come before the other, which
    // the sort algorithms do not allow. The stable sort leaves rows with equal cells in their
    // earlier order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a->compareTo(*b, QStringLiteral("Tag Type")) < 0;
    });
    QStringList order;
    for (const auto& row : rows) {
        // The UID serves only as a label here, to read the resulting order back. It follows the
        // displayed type names, with "Unknown" at the end.
        order.append(row->toTableData({"UID"}).first());
    }
    EXPECT_EQ(order, (QStringList{"3", "4", "5", "1", "2"}));
}

TEST(TableData, DecodedCellFollowsAnEpcChangedInPlace) {
    auto row = uhfRow(QStringLiteral("3074257BF7194E4000001A85"));
    // Decoding once before the EPC changes matters: a result remembered from this call and not
    // tied to the EPC text would show up in the next check.
    EXPECT_EQ(row.decodedEpc(), QStringLiteral("urn:epc:id:sgtin:0614141.812345.6789"));
    row.tag.epc = QStringLiteral("3174257BF4499602D2000000");
    EXPECT_EQ(row.toTableData({"Decoded"}), QStringList{"urn:epc:id:sscc:0614141.1234567890"});
    // Going from a decodable EPC to one that is not must empty the result, not leave the last URI
    // standing.
    row.tag.epc = QStringLiteral("E200");
    EXPECT_EQ(row.decodedEpc(), QString());
    row.tag.epc = QString();
    EXPECT_EQ(row.decodedEpc(), QString());
}

// One sighting of a tag: RSSI, antenna, seconds after kMorning, and the count the reader gave.
struct Sighting {
    int rssi;
    int antenna;
    int second = 0;
    int count = 1;
};

// The tag's rows as the merge makes them, each continuing the one before.
std::vector<std::shared_ptr<rfid::UhfInventoryResult>> sightings(
    const std::vector<Sighting>& seen) {
    std::vector<std::shared_ptr<rfid::UhfInventoryResult>> rows;
    for (const Sighting& s : seen) {
        auto row = std::make_shared<rfid::UhfInventoryResult>(
            rfid::UhfTag{QStringLiteral("3000"), {}, s.rssi}, s.antenna, kMorning.addSecs(s.second),
            s.count);
        if (!rows.empty()) {
            row->continueFrom(*rows.back());
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(SightingHistory, CellsAfterSeveralSightings) {
    const QStringList headers{"First seen", "Timestamp", "RSSI min", "RSSI mean", "RSSI max",
                              "Count",      "Ant 1",     "Ant 2",    "Ant 3",     "Ant 4"};
    const struct {
        const char* name;
        std::vector<Sighting> seen;
        QStringList expected;
    } cases[] = {
        {"one sighting",
         {{-61, 2}},
         {"3/7/2024 09:05:03", "3/7/2024 09:05:03", "-61", "-61.0", "-61", "1", "0", "1", "0",
          "0"}},
        {"one antenna throughout",
         {{-60, 1, 0}, {-50, 1, 4}, {-70, 1, 9}, {-46, 1, 60}},
         {"3/7/2024 09:05:03", "3/7/2024 09:06:03", "-70", "-56.5", "-46", "4", "4", "0", "0",
          "0"}},
        {"moving between antennas",
         {{-40, 1}, {-41, 2}, {-42, 1}, {-43, 3}, {-44, 3}, {-45, 3}},
         {"3/7/2024 09:05:03", "3/7/2024 09:05:03", "-45", "-42.5", "-40", "6", "2", "1", "3",
          "0"}},
        {"back to one antenna after two",
         {{-30, 4}, {-30, 2}, {-30, 4}, {-30, 4}},
         {"3/7/2024 09:05:03", "3/7/2024 09:05:03", "-30", "-30.0", "-30", "4", "0", "1", "0",
          "3"}},
        {"a report row stands for its count",
         {{-50, 2, 0, 3}, {-70, 2, 1}},
         {"3/7/2024 09:05:03", "3/7/2024 09:05:04", "-70", "-55.0", "-50", "4", "0", "4", "0",
          "0"}},
        {"an unnamed antenna counts nowhere",
         {{-20, 0}, {-20, 3}, {-20, 0}},
         {"3/7/2024 09:05:03", "3/7/2024 09:05:03", "-20", "-20.0", "-20", "3", "0", "0", "1",
          "0"}},
        {"an antenna past the columns counts nowhere",
         {{-20, 1}, {-20, 500}, {-20, 1}},
         {"3/7/2024 09:05:03", "3/7/2024 09:05:03", "-20", "-20.0", "-20", "3", "2", "0", "0",
          "0"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sightings(c.seen).back()->toTableData(headers), c.expected) << c.name;
    }
}

TEST(SightingHistory, AnEarlierRowKeepsItsOwnValues) {
    const auto rows = sightings({{-40, 1}, {-80, 2, 5}, {-60, 2, 9}});
    const QStringList headers{"First seen", "RSSI min", "RSSI mean", "Ant 1", "Ant 2", "Count"};
    EXPECT_EQ(rows[0]->toTableData(headers),
              (QStringList{"3/7/2024 09:05:03", "-40", "-40.0", "1", "0", "1"}));
    EXPECT_EQ(rows[1]->toTableData(headers),
              (QStringList{"3/7/2024 09:05:03", "-80", "-60.0", "1", "1", "2"}));
    EXPECT_EQ(rows[2]->toTableData(headers),
              (QStringList{"3/7/2024 09:05:03", "-80", "-60.0", "1", "2", "3"}));
    // An HF row has a first sighting but no antennas or signal.
    auto first = std::make_shared<rfid::HfInventoryResult>(
        rfid::HfTag{QStringLiteral("E004"), rfid::TagType::ISO15}, kMorning);
    rfid::HfInventoryResult next(rfid::HfTag{QStringLiteral("E004"), rfid::TagType::ISO15},
                                 kMorning.addSecs(3600));
    next.continueFrom(*first);
    EXPECT_EQ(next.toTableData({"First seen", "Timestamp", "Count", "Ant 1", "RSSI min"}),
              (QStringList{"3/7/2024 09:05:03", "3/7/2024 10:05:03", "2", "", ""}));
}

TEST(SightingHistory, OrdersByTheHistory) {
    const auto steady = sightings({{-50, 1, 0}, {-50, 1, 1}});
    const auto swinging = sightings({{-20, 1, 2}, {-80, 2, 3}});
    const std::pair<const char*, int> cases[] = {
        {"First seen", -1}, {"RSSI min", 1}, {"RSSI mean", 0}, {"RSSI max", -1},
        {"Ant 1", 1},       {"Ant 2", -1},   {"Ant 3", 0},     {"Count", 0},
    };
    for (const auto& [column, expected] : cases) {
        EXPECT_EQ(sign(steady.back()->compareTo(*swinging.back(), QString::fromLatin1(column))),
                  expected)
            << column;
        EXPECT_EQ(sign(swinging.back()->compareTo(*steady.back(), QString::fromLatin1(column))),
                  -expected)
            << column << " reversed";
    }
}

TEST(TextForms, TagsAndRows) {
    // The text form uses the enumerator's name, unlike the table cell, which shows a display text.
    // The parentheses are needed because the macro would otherwise split its arguments at the
    // comma inside the braces.
    EXPECT_EQ((rfid::HfTag{QStringLiteral("E004"), rfid::TagType::MF_UL_EV1}).toString(),
              QStringLiteral("{uid: E004, tagType: TagType.MF_UL_EV1}"));
    EXPECT_EQ((rfid::UhfTag{QStringLiteral("3000"), QStringLiteral("E280"), -42}).toString(),
              QStringLiteral("{EPC:3000, TID:E280, RSSI:-42}"));
    // 25 milliseconds must appear as .025, padded to three digits; the table format drops them.
    const QDateTime when = at(2024, 3, 7, 9, 5, 3, 25);
    EXPECT_EQ(hfRow(QStringLiteral("E004"), rfid::TagType::ISO15, when, 3).toString(),
              QStringLiteral(
                  "{tag: {uid: E004, tagType: TagType.ISO15}, timestamp: 2024-03-07 09:05:03.025, "
                  "count: 3}"));
    EXPECT_EQ(uhfRow(QStringLiteral("3000"), QString(), 0, 2, when, 4).toString(),
              QStringLiteral("{tag: {EPC:3000, TID:, RSSI:0}, timestamp: 2024-03-07 09:05:03.025, "
                             "lastAntenna: 2, count: 4}"));
}

TEST(InventoryRows, MergeKeysAndDefaults) {
    const auto hfResult = hfRow(QStringLiteral("e004"), rfid::TagType::unknown);
    const auto uhfResult = uhfRow(QStringLiteral("3000"));
    // The key is the UID or EPC exactly as stored, so "e004" keeps its lower case and would not
    // match "E004".
    EXPECT_EQ(hfResult.tagKey(), QStringLiteral("e004"));
    EXPECT_EQ(uhfResult.tagKey(), QStringLiteral("3000"));
    EXPECT_EQ(hfResult.count, 1);
    // No time is passed to the row, so it takes the current one. Reading the clock before and
    // after gives limits that hold however slowly the test runs.
    const QDateTime before = QDateTime::currentDateTime();
    const rfid::UhfInventoryResult now(rfid::UhfTag{QStringLiteral("1"), {}, 0}, 0);
    EXPECT_EQ(now.count, 1);
    EXPECT_LE(before, now.timestamp);
    EXPECT_LE(now.timestamp, QDateTime::currentDateTime());
}

}  // namespace
