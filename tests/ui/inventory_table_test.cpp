// The tag table on its own, fed with hand-made rows: shown columns, sorting by header taps,
// filtering across cells, tapping lines, column proportions, and following the service's list
// without resetting the view.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "support/eventually.h"
#include "ui/inventory/column_flex.h"
#include "ui/inventory/inventory_cell_delegate.h"
#include "ui/inventory/inventory_filter_proxy.h"
#include "ui/inventory/inventory_header_view.h"
#include "ui/inventory/inventory_table.h"
#include "ui/inventory/inventory_table_model.h"
#include "ui/inventory/table_sort_state.h"

namespace tagbench {
namespace {

using test::becomes;
using test::eventually;

const QDateTime kMorning(QDate(2024, 3, 7), QTime(9, 5, 3));

rfid::InventoryResultPtr uhfRow(const QString& epc, int count = 1, const QString& tid = {},
                                int rssi = 0) {
    return std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{epc, tid, rssi}, 1, kMorning,
                                                      count);
}

rfid::TableHeaderElementPtr header(const QString& name) {
    return std::make_shared<const rfid::TableHeaderElement>(rfid::TableHeaderElement{name});
}

QList<rfid::TableHeaderElementPtr> headers(const QStringList& names) {
    QList<rfid::TableHeaderElementPtr> list;
    for (const QString& name : names) {
        list.append(header(name));
    }
    return list;
}

class InventoryTableTest : public ::testing::Test {
protected:
    InventoryTableTest() {
        table.resize(700, 400);
        table.setColumns(all, {"EPC", "TID", "Count"});
        rows = {uhfRow("E200B", 3, "B1"), uhfRow("E200A", 1, "C2"), uhfRow("E200C", 2, "A3")};
        table.setRows(rows);
        table.show();
    }

    // Tag keys of the lines, top to bottom.
    QStringList lines() const {
        QStringList keys;
        for (int line = 0; line < table.lineCount(); ++line) {
            keys << table.rowInLine(line)->tagKey();
        }
        return keys;
    }

    void tapHeader(int column) {
        const int x = table.headerView()->sectionViewportPosition(column) + 4;
        QTest::mouseClick(table.headerView()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    }

    void tapLine(int line) {
        const QRect rect = table.visualRect(table.proxy()->index(line, 0));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rect.center());
    }

    QList<rfid::TableHeaderElementPtr> all = headers({"EPC", "TID", "RSSI", "Timestamp", "Count"});
    QList<rfid::InventoryResultPtr> rows;
    ui::InventoryTable table;
};

TEST(TableSortStateTest, TapsCycleAndShareOneDirection) {
    struct Case {
        const char* name;
        QList<int> taps;
        std::optional<int> column;
        bool ascending;
    };
    const Case cases[] = {
        {"one tap sorts ascending", {0}, 0, true},
        {"two taps sort descending", {0, 0}, 0, false},
        {"three taps restore the order", {0, 0, 0}, std::nullopt, false},
        {"four taps start over", {0, 0, 0, 0}, 0, true},
        {"another column after ascending sorts it descending", {2, 0}, 0, false},
        {"another column after descending sorts it ascending", {2, 2, 0}, 0, true},
    };
    for (const Case& c : cases) {
        ui::TableSortState state;
        for (int tap : c.taps) {
            state.tap(tap);
        }
        EXPECT_EQ(state.column(), c.column) << c.name;
        EXPECT_EQ(state.ascending(), c.ascending) << c.name;
    }
}

TEST(ColumnFlexTest, NarrowestColumnIsTheUnitAndShareIsHalvedRoundingUp) {
    struct Case {
        QList<int> widths;
        QList<int> flex;
    };
    const Case cases[] = {
        {{}, {}},
        {{90}, {1}},
        // Shares 30, 60, 90, 120: units 1, 2, 3, 4 -> 1, 1, 2, 2.
        {{120, 240, 360, 480}, {1, 1, 2, 2}},
        // Shares are rounded down before dividing: 100 / 3 = 33, 299 / 3 = 99 -> 3 units.
        {{100, 299, 100}, {1, 2, 1}},
        // An empty column would make the unit 0.
        {{0, 300}, {1, 75}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::columnFlexFactors(c.widths), c.flex) << ::testing::PrintToString(c.widths);
    }
}

TEST(ColumnFitTest, EveryColumnGetsItsNeedAndTheKeptColumnHoldsOnWhenSpaceIsShort) {
    struct Case {
        const char* name;
        ui::ColumnFit fit;
        int available;
        QList<int> widths;
    };
    const Case cases[] = {
        {"nothing to show", {{}, {}, -1, 0, {}}, 300, {}},
        {"all fit: the room left goes by the flex factors",
         {{100, 50, 50}, {2, 1, 1}, 0, 200, {}},
         400,
         {200, 100, 100}},
        {"an exact fit", {{100, 50}, {1, 1}, 0, 200, {}}, 150, {100, 50}},
        {"short: the kept column holds, the others share by need",
         {{200, 100, 50}, {3, 1, 1}, 0, 300, {}},
         260,
         {200, 40, 20}},
        {"a long number: the others in full, the number gets the rest",
         {{1000, 100, 50}, {9, 1, 1}, 0, 300, {}},
         500,
         {350, 100, 50}},
        {"a long number and little room: the number holds its limit",
         {{1000, 100, 50}, {9, 1, 1}, 0, 300, {}},
         360,
         {300, 40, 20}},
        {"the kept column need not be the first",
         {{50, 200, 100}, {1, 3, 2}, 1, 300, {}},
         260,
         {20, 200, 40}},
        {"narrower than the kept column alone", {{400, 100}, {4, 1}, 0, 300, {}}, 250, {250, 0}},
        {"no kept column: all share by need", {{200, 100}, {2, 1}, -1, 0, {}}, 150, {100, 50}},
        {"a lone kept column fills the view", {{1000}, {1}, 0, 300, {}}, 500, {500}},
        {"a second number gives way before the short columns",
         {{200, 200, 70, 150}, {2, 2, 1, 1}, 0, 300, {false, true}},
         500,
         {200, 80, 70, 150}},
        {"too little even for the short columns: the second number gets nothing",
         {{200, 200, 100, 100}, {2, 2, 1, 1}, 0, 300, {false, true}},
         300,
         {200, 0, 50, 50}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::fitColumnWidths(c.fit, c.available), c.widths) << c.name;
    }
}

TEST(ColumnFitTest, TagNumbersAreKeptAndCutInTheMiddle) {
    EXPECT_EQ(ui::keptColumnOf({"RSSI", "EPC", "TID", "Count"}), 1);
    EXPECT_EQ(ui::keptColumnOf({"Tag Type", "UID", "Count"}), 1);
    EXPECT_EQ(ui::keptColumnOf({"Timestamp", "Count"}), -1);
    for (const char* name : {"EPC", "TID", "UID"}) {
        EXPECT_TRUE(ui::elidesInTheMiddle(QString(name))) << name;
    }
    for (const char* name : {"RSSI", "Timestamp", "Last Antenna", "Count", "Tag Type", "Decoded"}) {
        EXPECT_FALSE(ui::elidesInTheMiddle(QString(name))) << name;
    }
}

TEST_F(InventoryTableTest, ShownColumnsFollowTheNamesAndSkipUnknownOnes) {
    EXPECT_EQ(table.shownColumnNames(), (QStringList{"EPC", "TID", "Count"}));
    table.setColumns(all, {"Count", "Nope", "EPC"});
    EXPECT_EQ(table.shownColumnNames(), (QStringList{"Count", "EPC"}));
    EXPECT_EQ(table.proxy()->index(0, 0).data().toString(), "3");

    // No columns: the rows stay as empty lines, unless a filter is set.
    table.setColumns(all, {});
    EXPECT_EQ(table.proxy()->columnCount(), 0);
    EXPECT_EQ(table.lineCount(), 3);
    table.setFilterText("e2");
    EXPECT_EQ(table.lineCount(), 0);
}

TEST_F(InventoryTableTest, HeaderTapsSortAscendingDescendingThenServiceOrder) {
    const QStringList serviceOrder{"E200B", "E200A", "E200C"};
    ASSERT_EQ(lines(), serviceOrder);
    tapHeader(0);
    EXPECT_EQ(lines(), (QStringList{"E200A", "E200B", "E200C"}));
    EXPECT_EQ(table.headerView()->sortMarkColumn(), 0);
    EXPECT_TRUE(table.headerView()->sortMarkAscending());
    tapHeader(0);
    EXPECT_EQ(lines(), (QStringList{"E200C", "E200B", "E200A"}));
    EXPECT_FALSE(table.headerView()->sortMarkAscending());
    tapHeader(0);
    EXPECT_EQ(lines(), serviceOrder);
    EXPECT_EQ(table.headerView()->sortMarkColumn(), std::nullopt);

    // Ascending by count, then a tap on EPC sorts by EPC descending.
    tapHeader(2);
    EXPECT_EQ(lines(), (QStringList{"E200A", "E200C", "E200B"}));
    tapHeader(0);
    EXPECT_EQ(lines(), (QStringList{"E200C", "E200B", "E200A"}));
}

TEST_F(InventoryTableTest, SortChoiceOutlivesColumnChangesAndAnIndexOutsideSortsNothing) {
    tapHeader(2);  // Count ascending
    table.setColumns(all, {"EPC", "TID", "RSSI", "Count"});
    // Index 2 is now RSSI, all 0: equal rows keep any order, but the sort is by RSSI now.
    EXPECT_EQ(table.headerView()->sortMarkColumn(), 2);
    table.setColumns(all, {"EPC", "Count"});
    EXPECT_EQ(lines(), (QStringList{"E200B", "E200A", "E200C"}));
    EXPECT_EQ(table.headerView()->sortMarkColumn(), std::nullopt);
    // The kept direction decides the next tap: it was ascending, so this one sorts descending.
    tapHeader(1);
    EXPECT_EQ(lines(), (QStringList{"E200B", "E200C", "E200A"}));
}

TEST_F(InventoryTableTest, FilterMatchesJoinedCellsIgnoringCase) {
    struct Case {
        QString filter;
        QStringList kept;
    };
    const Case cases[] = {
        {"", {"E200B", "E200A", "E200C"}},
        // Upper-case EPC, lower-case filter.
        {"e200a", {"E200A"}},
        // The EPC ends in A and the next cell starts with c: the match spans both cells.
        {"ac", {"E200A"}},
        {"bb1", {"E200B"}},
        // The count cell counts too.
        {"a32", {"E200C"}},
        {"zz", {}},
    };
    for (const Case& c : cases) {
        table.setFilterText(c.filter);
        EXPECT_EQ(lines(), c.kept) << c.filter.toStdString();
    }
}

TEST_F(InventoryTableTest, TappingALineSelectsTheRowItShowsOnlyWithACallback) {
    table.setFilterText("a");  // hides E200B, whose cells hold no a
    ASSERT_EQ(lines(), (QStringList{"E200A", "E200C"}));
    tapLine(0);  // nothing happens without a callback

    QList<rfid::InventoryResultPtr> selected;
    table.setSelectionCallback([&](const rfid::InventoryResultPtr& row) { selected.append(row); });
    tapLine(0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), rows[1]);

    // The selected row is marked by identity: a new row object of the same tag is not it.
    table.setSelectedRow(rows[1]);
    EXPECT_TRUE(table.proxy()->index(0, 1).data(ui::InventoryTableModel::SelectedRole).toBool());
    EXPECT_FALSE(table.proxy()->index(1, 1).data(ui::InventoryTableModel::SelectedRole).toBool());
    rows[1] = uhfRow("E200A", 2, "C2");
    table.setRows(rows);
    EXPECT_FALSE(table.proxy()->index(0, 1).data(ui::InventoryTableModel::SelectedRole).toBool());
}

// A screen reader sees the selected row and can choose one through the accessibility interface,
// as it can a line with the mouse.
TEST_F(InventoryTableTest, TheAccessibilityInterfaceSeesAndChoosesTheSelectedRow) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&table);
    ASSERT_TRUE(accessible && accessible->tableInterface());
    QAccessibleTableInterface* lines = accessible->tableInterface();
    // Nothing to choose without a callback.
    EXPECT_FALSE(lines->selectRow(0));

    QList<rfid::InventoryResultPtr> chosen;
    table.setSelectionCallback([&](const rfid::InventoryResultPtr& row) {
        chosen.append(row);
        table.setSelectedRow(row);  // as the service answers
    });
    EXPECT_TRUE(lines->selectRow(2));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first(), table.rowInLine(2));
    EXPECT_EQ(lines->selectedRows(), QList<int>{2});

    // The service's choice shows there too, also after a sort moved the row.
    table.setSelectedRow(rows[0]);
    const auto lineOf = [&](const rfid::InventoryResultPtr& row) {
        for (int line = 0; line < table.lineCount(); ++line) {
            if (table.rowInLine(line) == row) {
                return line;
            }
        }
        return -1;
    };
    EXPECT_EQ(lines->selectedRows(), QList<int>{lineOf(rows[0])});
    tapHeader(2);  // by count
    EXPECT_EQ(lines->selectedRows(), QList<int>{lineOf(rows[0])});
    // A tap on another line tells once.
    chosen.clear();
    tapLine(lineOf(rows[2]));
    EXPECT_EQ(chosen, QList<rfid::InventoryResultPtr>{rows[2]});
    table.setSelectedRow(nullptr);
    EXPECT_TRUE(lines->selectedRows().isEmpty());
    EXPECT_EQ(chosen.size(), 1) << "the service's own choice is not reported back";
}

TEST_F(InventoryTableTest, NewAndRepeatedSightingsUpdateRowsWithoutResettingTheView) {
    ui::InventoryTableModel* model = table.tableModel();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    tapHeader(2);
    tapHeader(2);  // Count descending: E200B (3), E200C (2), E200A (1)

    // E200A is seen four more times (a new row object each time), and a new tag arrives.
    rows[1] = uhfRow("E200A", 5, "C2");
    rows.append(uhfRow("E200D", 1, "D4"));
    table.setRows(rows);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 3);
    EXPECT_EQ(inserted.first().at(2).toInt(), 3);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 1);
    // The sort follows the changed count.
    EXPECT_EQ(lines(), (QStringList{"E200A", "E200B", "E200C", "E200D"}));

    // Nothing new: nothing reported.
    changed.clear();
    table.setRows(rows);
    EXPECT_EQ(changed.count(), 0);

    // "Clear", then one batch: the table shrank and starts over.
    rows = {uhfRow("E200F")};
    table.setRows(rows);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(lines(), QStringList{"E200F"});
}

TEST_F(InventoryTableTest, RowsChangedInPlaceShowTheirNewCells) {
    auto hf = std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{"E004", rfid::TagType::unknown},
                                                        kMorning);
    auto uhf = std::static_pointer_cast<rfid::UhfInventoryResult>(rows[0]);
    table.setColumns(headers({"UID", "Tag Type", "EPC"}), {"UID", "Tag Type", "EPC"});
    rows.append(hf);
    table.setRows(rows);
    ASSERT_EQ(table.proxy()->index(3, 1).data().toString(), "Unknown");

    // Type detection and an EPC write change rows without replacing them.
    hf->tag.tagType = rfid::TagType::NTAG_213;
    uhf->tag.epc = QStringLiteral("CAFE");
    table.setRows(rows);
    EXPECT_EQ(table.proxy()->index(3, 1).data().toString(), "Ntag 213");
    EXPECT_EQ(table.proxy()->index(0, 2).data().toString(), "CAFE");
    table.setFilterText("ntag");
    EXPECT_EQ(lines(), QStringList{"E004"});
}

TEST_F(InventoryTableTest, ColumnsShareTheWidthByTheirWidestText) {
    rows = {uhfRow("E2801160600002054E4F6A2B9C3D", 7, "E2"), uhfRow("E2", 12)};
    table.setColumns(all, {"EPC", "Count"});
    table.setRows(rows);
    ASSERT_TRUE(eventually([&] { return table.columnFlex().size() == 2; }));
    const QList<int> flex = table.columnFlex();
    // The long EPC makes its column several units wide; Count is the unit.
    EXPECT_GT(flex[0], 2);
    EXPECT_EQ(flex[1], 1);
    // Each column shows its widest text in full (the EPC cell, the Count header in the header's
    // font with room for the sort arrow), and the room left is shared by the flex factors.
    const int padding = 2 * ui::InventoryCellDelegate::kPadding;
    const int epcNeed =
        QFontMetrics(table.font()).horizontalAdvance(rows[0]->toTableData({"EPC"})[0]) + padding;
    const int countNeed = table.headerView()->sectionSizeHint(1);
    const int epcWidth = table.headerView()->sectionSize(0);
    const int countWidth = table.headerView()->sectionSize(1);
    EXPECT_NEAR(double(epcWidth - epcNeed) / (countWidth - countNeed), double(flex[0]) / flex[1],
                0.1);
    EXPECT_EQ(epcWidth + countWidth, table.viewport()->width());

    // Filtered out, the long EPC no longer widens its column.
    table.setFilterText("12");
    ASSERT_TRUE(eventually([&] { return table.columnFlex() != flex; }));
    EXPECT_EQ(table.columnFlex().first(), 1);
}

}  // namespace
}  // namespace tagbench
