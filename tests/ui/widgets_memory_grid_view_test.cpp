// The memory grid: what it shows, what it refuses to show, and what its copies put on the
// clipboard.
#include <gtest/gtest.h>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include "support/qstring_printer.h"
#include "ui/widgets/memory_grid_view.h"

namespace tagbench {
namespace {

// The window is declared before the view that has it as parent, so it is built first and destroyed
// last. The view thus goes first and takes itself off the window's child list, and nothing is
// deleted twice.
class MemoryGridViewTest : public ::testing::Test {
protected:
    MemoryGridViewTest() : view(QStringLiteral("Memory read"), &window) {
        window.resize(800, 400);
        window.show();
    }

    // Reads the display text through the model, so no painting is involved. A cell without a value
    // yields an empty string here.
    QString cell(int row, int column) const {
        const QAbstractItemModel* model = view.table()->model();
        return model->data(model->index(row, column)).toString();
    }

    // Adds one cell to the selection and keeps what is already selected, so repeated calls build
    // up a set. Going through the selection model picks exactly this cell, whatever the view would
    // select on a click.
    void select(int row, int column) {
        const QModelIndex index = view.table()->model()->index(row, column);
        view.table()->selectionModel()->select(index, QItemSelectionModel::Select);
    }

    QString clipboard() const { return QApplication::clipboard()->text(); }

    QWidget window;
    ui::MemoryGridView view;
};

TEST_F(MemoryGridViewTest, ShowsAddressHexAndAsciiOfDataFromItsStartAddress) {
    // "Hi", a control byte, "there!" and one byte above ASCII, from byte 0x0E of the bank.
    ASSERT_TRUE(view.showHex(QStringLiteral("486901746865726521ff"), 0x0E));
    EXPECT_TRUE(view.isVisibleTo(&window));
    const QAbstractItemModel* model = view.table()->model();
    // Address 0x0E is row 0, column 14. Of the ten bytes, two fit in row 0 and the other eight
    // start row 1, hence two rows. The columns are sixteen bytes plus the text.
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->columnCount(), 17);
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), "0000");
    EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), "0010");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "00");
    EXPECT_EQ(model->headerData(15, Qt::Horizontal).toString(), "0F");
    EXPECT_EQ(model->headerData(16, Qt::Horizontal).toString(), "ASCII");
    EXPECT_EQ(cell(0, 13), "");
    EXPECT_EQ(cell(0, 14), "48");
    EXPECT_EQ(cell(1, 0), "01");
    // The input has this byte as "ff"; the grid shows capitals.
    EXPECT_EQ(cell(1, 7), "FF");
    EXPECT_EQ(cell(1, 8), "");
    // The text column keeps a blank for each address without data, so a character's position
    // matches its byte's column: 14 blanks, then "Hi" at 14 and 15.
    EXPECT_EQ(cell(0, 16), QString(14, ' ') + "Hi");
    EXPECT_EQ(cell(1, 16), ".there!." + QString(8, ' '));

    // Read-only, in a fixed font, named, and Tab leaves it.
    EXPECT_EQ(view.table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view.table()->font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EXPECT_EQ(view.table()->accessibleName(), "Memory read");
    EXPECT_FALSE(view.table()->tabKeyNavigation());
}

// Every cell holds its text without eliding it, and every column is in view.
TEST_F(MemoryGridViewTest, ColumnsAreWideEnoughForTheirTextAndAllInView) {
    // Sixteen bytes from 0xFFF0 fill a single row that ends at 0xFFFF, the last address with four
    // digits.
    ASSERT_TRUE(view.showHex(QString(32, QLatin1Char('F')), 0xFFF0));
    QTableView* table = view.table();
    const QFontMetrics metrics(table->font());
    // Qt's item delegates keep the focus frame margin plus one pixel free on either side of a
    // text. A column that ignores this elides its text even though the bare text would fit.
    const int margins =
        2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    int columns = 0;
    for (int column = 0; column < 16; ++column) {
        EXPECT_GT(table->columnWidth(column), metrics.horizontalAdvance("FF") + margins) << column;
        columns += table->columnWidth(column);
    }
    EXPECT_GT(table->columnWidth(16), metrics.horizontalAdvance(QString(16, 'W')) + margins);
    columns += table->columnWidth(16);
    // Section 1 lies one past the only row. Its label still follows from the start address, 0xFFF0
    // + 0x10, and its five digits are what the header must have room for.
    EXPECT_EQ(table->model()->headerData(1, Qt::Vertical).toString(), "10000");
    EXPECT_GT(table->verticalHeader()->width(), metrics.horizontalAdvance("10000") + margins);
    // With the horizontal scroll bar switched off, a content width below this sum would leave
    // columns out of view with no bar to reach them.
    EXPECT_GE(view.contentWidth(), table->verticalHeader()->width() + columns);
    EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(MemoryGridViewTest, TextThatIsNoDataLeavesTheGridHidden) {
    // In turn: nothing, two words, hex digits split by a line break, an odd number of digits, and
    // a pair with a character that is no hex digit.
    const QStringList texts = {"", "Reading...", "Error", "0A1B\n3C4D", "ABC", "0G"};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Good data goes in first in every round. Without it, a hidden and empty grid would only
        // prove that nothing had been shown yet, not that a refused text clears the earlier bytes.
        ASSERT_TRUE(view.showHex(QStringLiteral("0A1B"), 0));
        EXPECT_FALSE(view.showHex(text, 0));
        EXPECT_FALSE(view.isVisibleTo(&window));
        EXPECT_EQ(view.table()->model()->rowCount(), 0);
    }
}

TEST_F(MemoryGridViewTest, CopiesTheSelectedBytesOrAllAsHexOrText) {
    ASSERT_TRUE(view.showHex(QStringLiteral("486901746865726521FF"), 0x0E));
    struct Case {
        const char* what;
        // An empty list leaves the selection empty, which stands for all bytes.
        QList<std::pair<int, int>> cells;  // row, column
        QString hex;
        QString text;
    };
    // The bytes sit at row 0, columns 14 and 15 (48 69), and row 1, columns 0 to 7 (01 to FF).
    // Copies follow address order, not selection order: picking (1,2), (0,15), (1,1) gives 69 74
    // 68. Column 16 stands for its whole row, and a byte also picked by itself is not repeated.
    const QList<Case> cases = {
        {"nothing selected: everything", {}, "48 69 01 74 68 65 72 65 21 FF", "Hi.there!."},
        {"one cell", {{1, 0}}, "01", "."},
        {"cells in any order", {{1, 2}, {0, 15}, {1, 1}}, "69 74 68", "ith"},
        {"an empty cell adds nothing", {{0, 3}, {1, 6}}, "21", "!"},
        {"a row's text", {{1, 16}}, "01 74 68 65 72 65 21 FF", ".there!."},
        {"a byte and its row's text once",
         {{1, 16}, {1, 1}},
         "01 74 68 65 72 65 21 FF",
         ".there!."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed because select only adds; the cells of the previous case would otherwise still
        // count.
        view.table()->clearSelection();
        for (const auto& [row, column] : c.cells) {
            select(row, column);
        }
        // Cleared so that a button that does nothing cannot pass on text left from the round
        // before.
        QApplication::clipboard()->clear();
        QTest::mouseClick(view.copyHexButton(), Qt::LeftButton);
        EXPECT_EQ(clipboard(), c.hex);
        QTest::mouseClick(view.copyTextButton(), Qt::LeftButton);
        EXPECT_EQ(clipboard(), c.text);
    }
}

TEST_F(MemoryGridViewTest, TheContextMenuAndShortcutsCopyToo) {
    ASSERT_TRUE(view.showHex(QStringLiteral("30313233"), 4));
    window.activateWindow();
    // Key presses reach shortcuts only in an active window, so the test stops here if activation
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(view.table()->contextMenuPolicy(), Qt::ActionsContextMenu);
    // With this menu policy Qt builds the context menu from the widget's own actions, so the order
    // of this list is the order in the menu.
    EXPECT_EQ(view.table()->actions(),
              (QList<QAction*>{view.copyHexAction(), view.copyTextAction()}));
    EXPECT_EQ(view.copyHexAction()->text(), "Copy as hex");
    EXPECT_EQ(view.copyTextAction()->text(), "Copy as text");
    EXPECT_TRUE(view.copyHexButton()->toolTip().startsWith("Copy as hex ("));

    // The address selects its row.
    view.table()->setFocus();
    // The click lands two pixels below the top edge of row 0 in the header, which keeps it inside
    // that section.
    QTest::mouseClick(view.table()->verticalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(4, view.table()->verticalHeader()->sectionViewportPosition(0) + 2));
    // Sixteen byte cells and the text cell. Only columns 4 to 7 hold data, so the copies below
    // also show that the twelve empty cells and the text cell add nothing.
    ASSERT_EQ(view.table()->selectionModel()->selectedIndexes().size(), 17);
    QApplication::clipboard()->clear();
    QTest::keyClick(view.table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "30 31 32 33");
    QTest::keyClick(view.table(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard(), "0123");
    // The clipboard holds "0123" at this point, so the hex text can only come from this trigger.
    view.copyHexAction()->trigger();
    EXPECT_EQ(clipboard(), "30 31 32 33");
}

}  // namespace
}  // namespace tagbench
