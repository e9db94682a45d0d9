// The main page with the keyboard alone, against a simulated UHF reader: the window-wide keys
// and their tooltips, the tag table's keys, and the keys being ignored while a dialog is open.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "integration/services_sim_fixture.h"
#include "support/eventually.h"
#include "ui/actions/device_actions_card.h"
#include "ui/connection/direct_connection_popup.h"
#include "ui/console/protocol_console_panel.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/inventory/inventory_control.h"
#include "ui/inventory/inventory_filter_proxy.h"
#include "ui/inventory/inventory_header_view.h"
#include "ui/inventory/inventory_table.h"
#include "ui/inventory/table_header_selector.h"
#include "ui/locate/locate_button.h"
#include "ui/main/connection_control.h"
#include "ui/main/main_layout.h"
#include "ui/tag_operations/tag_operation_popup_button.h"
#include "ui/tag_operations/tag_operations_dialog.h"

namespace tagbench::test {
namespace {

// Claims Ctrl+E and Ctrl+K for the field it watches, as a line edit does under the X11 desktops'
// key bindings (to the end of the line, cut to the end); the offscreen platform has others.
class ClaimsLineKeys : public QObject {
public:
    explicit ClaimsLineKeys(QWidget* field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            const QKeyCombination keys = static_cast<QKeyEvent*>(event)->keyCombination();
            if (keys == (Qt::CTRL | Qt::Key_E) || keys == (Qt::CTRL | Qt::Key_K)) {
                event->accept();
                return true;
            }
        }
        return false;
    }
};

class MainKeyboardTest : public ServicesSimTest {
protected:
    void SetUp() override {
        page = std::make_unique<ui::MainLayout>(registry);
        page->resize(1050, 650);
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }

    void TearDown() override {
        page.reset();
        ServicesSimTest::TearDown();
    }

    ui::InventoryControl& panel() { return *page->inventoryControl(); }
    ui::InventoryTable& table() { return *panel().table(); }
    QPushButton* button(int index) { return page->deviceActions()->inventoryButtons().at(index); }

    // Presses keys where the operator's focus is.
    void press(QKeySequence keys) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page.get();
        QTest::keySequence(target, keys);
    }

    QStringList tableKeys() {
        QStringList keys;
        for (int line = 0; line < table().lineCount(); ++line) {
            keys << table().rowInLine(line)->tagKey();
        }
        return keys;
    }

    QString selectedKey() {
        const rfid::InventoryResultPtr selected = inventory().selectedResult();
        return selected ? selected->tagKey() : QString();
    }

    std::unique_ptr<ui::MainLayout> page;
};

TEST_F(MainKeyboardTest, TheTooltipsNameTheKeys) {
    const QList<std::pair<QWidget*, QString>> cases{
        {page->connectionControl()->button(), "Ctrl+K"},
        {button(0), "F5"},
        {button(1), "F6"},
        {panel().filterField(), "Ctrl+F"},
        {panel().exportButton(), "Ctrl+E"},
        {panel().clearButton(), "Ctrl+L"},
        {panel().locateButton(), "Ctrl+G"},
    };
    for (const auto& [widget, keys] : cases) {
        EXPECT_TRUE(widget->toolTip().endsWith(" (" + keys + ")"))
            << widget->toolTip().toStdString();
    }
}

TEST_F(MainKeyboardTest, TheWindowKeysRunTheirActionsOnlyWhenTheButtonsCould) {
    // Disconnected, F5 presses nothing.
    QSignalSpy inventoryPresses(button(0), &QPushButton::clicked);
    press(QKeySequence(Qt::Key_F5));
    EXPECT_EQ(inventoryPresses.count(), 0);

    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "3"}));
    ASSERT_TRUE(eventually([&] { return button(0)->isEnabled(); }));
    press(QKeySequence(Qt::Key_F5));
    ASSERT_TRUE(waitUntil([&] { return !inventory().results().isEmpty(); }));
    const int found = static_cast<int>(inventory().results().size());

    // Ctrl+F goes to the filter; Escape there clears it.
    press(QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(QApplication::focusWidget(), panel().filterField());
    QTest::keyClicks(panel().filterField(), "zz");
    ASSERT_TRUE(eventually([&] { return table().lineCount() == 0; }));
    press(QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(panel().filterField()->text(), "");
    ASSERT_TRUE(eventually([&] { return table().lineCount() == found; }));

    // F6 starts the continuous inventory and stops it again.
    ASSERT_TRUE(eventually([&] { return button(1)->isEnabled(); }));
    press(QKeySequence(Qt::Key_F6));
    ASSERT_TRUE(waitUntil([&] { return inventory().isContInventoryRunning(); }));
    // Offered again once the reader has taken the start (the button may not have heard yet
    // that it was taken away meanwhile).
    ASSERT_TRUE(
        eventually([&] { return inventory().contInventoryEnabled() && button(1)->isEnabled(); }));
    press(QKeySequence(Qt::Key_F6));
    ASSERT_TRUE(waitUntil([&] { return !inventory().isContInventoryRunning(); }));

    // Ctrl+L clears the table.
    ASSERT_TRUE(eventually([&] { return panel().clearButton()->isEnabled(); }));
    press(QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_TRUE(inventory().results().isEmpty());

    // Ctrl+E exports: the folder question comes up.
    QSignalSpy exports(panel().exportButton(), &QPushButton::clicked);
    press(QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(exports.count(), 1);
    QFileDialog* folder = nullptr;
    ASSERT_TRUE(eventually([&] {
        folder = page->findChild<QFileDialog*>();
        return folder != nullptr && folder->isVisible();
    }));
    folder->reject();

    // Ctrl+K opens the connection dialog; the window's keys rest while it is open.
    ASSERT_TRUE(eventually([&] { return !folder || !folder->isVisible(); }));
    press(QKeySequence(Qt::CTRL | Qt::Key_K));
    ui::ScaffoldDialog* dialog = nullptr;
    ASSERT_TRUE(eventually([&] { return (dialog = ui::ScaffoldDialog::shownOver(page.get())); }));
    EXPECT_NE(qobject_cast<ui::DirectConnectionPopup*>(dialog->content()), nullptr);
    const int pressesBefore = static_cast<int>(inventoryPresses.count());
    press(QKeySequence(Qt::Key_F5));
    press(QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_EQ(inventoryPresses.count(), pressesBefore);
    press(QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(eventually([&] { return ui::ScaffoldDialog::shownOver(page.get()) == nullptr; }));
}

TEST_F(MainKeyboardTest, TheWindowKeysWorkWhereverTheFocusIs) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "3"}));
    ASSERT_TRUE(eventually([&] { return button(0)->isEnabled(); }));
    press(QKeySequence(Qt::Key_F5));
    ASSERT_TRUE(waitUntil([&] { return !inventory().results().isEmpty(); }));
    QLineEdit* command = page->consolePanel()->commandField();
    QSignalSpy exports(panel().exportButton(), &QPushButton::clicked);

    // Line edits have a meaning of their own for some of the window's keys (Ctrl+E: to the end,
    // Ctrl+K: cut to the end); in the window the window's meaning wins.
    struct Case {
        const char* where;
        std::function<QWidget*()> focus;
    };
    const Case cases[] = {
        {"the filter", [&]() -> QWidget* { return panel().filterField(); }},
        {"the console's command field",
         [&]() -> QWidget* {
             if (page->consolePanel()->isHidden()) {
                 page->toggleConsole();
             }
             return command;
         }},
        {"the tag table", [&]() -> QWidget* { return &table(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QWidget* field = c.focus();
        new ClaimsLineKeys(field);
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field);
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            line->setText("E");
            line->setCursorPosition(0);
        }

        const qsizetype before = exports.count();
        QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(exports.count(), before + 1);
        QFileDialog* folder = nullptr;
        ASSERT_TRUE(eventually([&] {
            folder = page->findChild<QFileDialog*>();
            return folder != nullptr && folder->isVisible();
        }));
        folder->reject();
        ASSERT_TRUE(eventually([&] { return !folder->isVisible(); }));
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            EXPECT_EQ(line->cursorPosition(), 0) << "the field took the key as well";
        }
    }

    // Ctrl+F from the console's field goes to the filter, Ctrl+T there closes the console.
    command->setFocus();
    QTest::keyClick(command, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), panel().filterField());
    ASSERT_FALSE(page->consolePanel()->isHidden());
    QTest::keyClick(panel().filterField(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(page->consolePanel()->isHidden());

    // Ctrl+K from the filter opens the connection dialog and leaves the filter's text alone.
    panel().filterField()->setText("E");
    panel().filterField()->setCursorPosition(0);
    QTest::keyClick(panel().filterField(), Qt::Key_K, Qt::ControlModifier);
    ui::ScaffoldDialog* dialog = nullptr;
    ASSERT_TRUE(eventually([&] { return (dialog = ui::ScaffoldDialog::shownOver(page.get())); }));
    EXPECT_NE(qobject_cast<ui::DirectConnectionPopup*>(dialog->content()), nullptr);
    EXPECT_EQ(panel().filterField()->text(), "E");
    dialog->reject();
    ASSERT_TRUE(eventually([&] { return ui::ScaffoldDialog::shownOver(page.get()) == nullptr; }));
}

TEST_F(MainKeyboardTest, F6StopsWhicheverContinuousInventoryRuns) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "2"}));
    QPushButton* contMux = button(3);
    EXPECT_TRUE(contMux->toolTip().endsWith(" (F6)")) << contMux->toolTip().toStdString();
    ASSERT_TRUE(eventually([&] { return contMux->isVisible() && contMux->isEnabled(); }));
    contMux->click();
    ASSERT_TRUE(waitUntil([&] { return inventory().isContMuxInventoryRunning(); }));
    // Offered again once the reader has taken the start.
    ASSERT_TRUE(eventually([&] {
        return inventory().contMuxInventoryEnabled() && !inventory().contInventoryEnabled() &&
               contMux->text() == "Stop Inventory" && contMux->isEnabled();
    }));

    panel().filterField()->setFocus();
    press(QKeySequence(Qt::Key_F6));
    ASSERT_TRUE(waitUntil([&] { return !inventory().isContMuxInventoryRunning(); }));
    EXPECT_FALSE(inventory().isContInventoryRunning());

    // With none running, F6 starts the plain one.
    ASSERT_TRUE(
        eventually([&] { return inventory().contInventoryEnabled() && button(1)->isEnabled(); }));
    press(QKeySequence(Qt::Key_F6));
    ASSERT_TRUE(waitUntil([&] { return inventory().isContInventoryRunning(); }));
    EXPECT_FALSE(inventory().isContMuxInventoryRunning());
    // Offered again once the reader has taken the start (the button may not have heard yet
    // that it was taken away meanwhile).
    ASSERT_TRUE(eventually([&] {
        return inventory().contInventoryEnabled() && !inventory().contMuxInventoryEnabled() &&
               button(1)->isEnabled();
    }));
    press(QKeySequence(Qt::Key_F6));
    ASSERT_TRUE(waitUntil([&] { return !inventory().isContInventoryRunning(); }));
    EXPECT_EQ(messages.errorTexts(), QStringList());
}

TEST_F(MainKeyboardTest, AnOpenLocateViewKeepsTheFocus) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "2"}));
    QCoro::waitFor(inventory().inventory());
    ASSERT_FALSE(inventory().results().isEmpty());
    inventory().selectData(inventory().results().first());
    ASSERT_TRUE(eventually([&] { return panel().locateButton()->isEnabled(); }));
    table().setFocus();
    press(QKeySequence(Qt::CTRL | Qt::Key_G));
    ui::ScaffoldDialog* locate = nullptr;
    ASSERT_TRUE(eventually([&] { return (locate = ui::ScaffoldDialog::shownOver(page.get())); }));
    ASSERT_TRUE(locate->isAncestorOf(QApplication::focusWidget()));

    // Neither the window's keys nor a widget behind that asks for it take the focus away.
    press(QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_TRUE(page->consolePanel()->isHidden());
    EXPECT_TRUE(locate->isAncestorOf(QApplication::focusWidget()));
    press(QKeySequence(Qt::CTRL | Qt::Key_F));
    panel().filterField()->setFocus();
    EXPECT_TRUE(locate->isAncestorOf(QApplication::focusWidget()));

    // Escape, where the focus is, still closes it; the focus goes back to the table.
    press(QKeySequence(Qt::Key_Escape));
    ASSERT_TRUE(eventually([&] { return ui::ScaffoldDialog::shownOver(page.get()) == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), &table());
}

TEST_F(MainKeyboardTest, TheTableMovesTheSelectionCopiesTheTagAndOpensTagOperations) {
    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "4"}));
    // One inventory may miss a tag; the multiplexed one finds the rest.
    QCoro::waitFor(inventory().inventory());
    QCoro::waitFor(inventory().muxInventory());
    ASSERT_EQ(inventory().results().size(), 4);
    ASSERT_TRUE(eventually([&] { return table().lineCount() == 4; }));
    const QStringList keys = tableKeys();
    EXPECT_NE(table().focusPolicy() & Qt::TabFocus, 0);
    table().setFocus();

    struct Step {
        Qt::Key key;
        int line;  // selected afterwards
    };
    // From no selection Down takes the first line; the ends hold.
    const Step steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1},    {Qt::Key_End, 3},
                          {Qt::Key_Down, 3}, {Qt::Key_Up, 2},      {Qt::Key_Home, 0},
                          {Qt::Key_Up, 0},   {Qt::Key_PageDown, 3}};
    for (const Step& step : steps) {
        QTest::keyClick(&table(), step.key);
        EXPECT_EQ(selectedKey(), keys[step.line]) << step.key;
    }

    QTest::keyClick(&table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), keys[3]);

    // Enter opens the tag operations, whose title names the tag.
    ASSERT_TRUE(eventually([&] { return panel().tagOperationsButton()->isEnabled(); }));
    QTest::keyClick(&table(), Qt::Key_Return);
    ui::ScaffoldDialog* dialog = nullptr;
    ASSERT_TRUE(eventually([&] { return (dialog = ui::ScaffoldDialog::shownOver(page.get())); }));
    auto* operations = qobject_cast<ui::TagOperationsDialog*>(dialog->content());
    ASSERT_NE(operations, nullptr);
    EXPECT_EQ(operations->titleLabel()->text(), "EPC " + keys[3] + "  \u00b7  UHF tag");
    dialog->reject();
    ASSERT_TRUE(eventually([&] { return ui::ScaffoldDialog::shownOver(page.get()) == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), &table());

    // A double-click on another line selects its tag and opens the tag operations for it.
    const QRect second = table().visualRect(table().model()->index(1, 0));
    ASSERT_TRUE(second.isValid());
    // As a mouse does it: the first click selects, the second makes it double. (The tag
    // operations end by dropping the selection; they have ended when it is gone.)
    ASSERT_TRUE(eventually([&] { return selectedKey().isEmpty(); }));
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_TRUE(eventually([&] { return panel().tagOperationsButton()->isEnabled(); }));
    QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_TRUE(eventually([&] { return (dialog = ui::ScaffoldDialog::shownOver(page.get())); }));
    operations = qobject_cast<ui::TagOperationsDialog*>(dialog->content());
    ASSERT_NE(operations, nullptr);
    EXPECT_EQ(selectedKey(), keys[1]);
    EXPECT_EQ(operations->titleLabel()->text(), "EPC " + keys[1] + "  \u00b7  UHF tag");
    dialog->reject();
    ASSERT_TRUE(eventually([&] { return ui::ScaffoldDialog::shownOver(page.get()) == nullptr; }));
}

TEST_F(MainKeyboardTest, TheHeaderMenuAndTheSortKeysWorkFromTheKeyboard) {
    const QString tooltip = table().headerView()->toolTip();
    EXPECT_TRUE(tooltip.contains("Ctrl+1")) << tooltip.toStdString();
    EXPECT_TRUE(tooltip.contains("Shift+F10")) << tooltip.toStdString();

    ASSERT_TRUE(connectTo({"--model", "KESTREL_FL", "--tags", "4"}));
    QCoro::waitFor(inventory().inventory());
    QCoro::waitFor(inventory().muxInventory());
    ASSERT_TRUE(eventually([&] { return table().lineCount() == 4; }));
    ASSERT_EQ(table().shownColumnNames().value(0), "EPC");
    QStringList ascending = tableKeys();
    ascending.sort();
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    table().setFocus();

    // Ctrl+1 as a click on the first column's header: ascending, descending, unsorted.
    ui::InventoryHeaderView* header = table().headerView();
    QTest::keyClick(&table(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(header->sortMarkColumn(), 0);
    EXPECT_EQ(tableKeys(), ascending);
    QTest::keyClick(&table(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(tableKeys(), descending);
    QTest::keyClick(&table(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(header->sortMarkColumn(), std::nullopt);
    // A key beyond the shown columns sorts nothing.
    QTest::keyClick(&table(), Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(header->sortMarkColumn(), std::nullopt);

    const auto shownMenu = [&](const char* name) {
        auto* menu = page->findChild<QMenu*>(name);
        return menu != nullptr && menu->isVisible() ? menu : nullptr;
    };
    // The Menu key opens the header's menu, not the row's, on the column chooser.
    QTest::keyClick(&table(), Qt::Key_Menu);
    QMenu* menu = nullptr;
    ASSERT_TRUE(eventually([&] { return (menu = shownMenu("inventoryHeaderMenu")); }));
    EXPECT_EQ(shownMenu("inventoryRowMenu"), nullptr);
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->text(), "Choose columns...");
    QTest::keyClick(menu, Qt::Key_Return);
    QMenu* chooser = panel().headerSelector()->popup();
    ASSERT_TRUE(eventually([&] { return chooser->isVisible(); }));
    chooser->close();
    ASSERT_TRUE(eventually([&] { return !chooser->isVisible(); }));

    // Shift+F10 too; the second column's entry sorts by it.
    table().setFocus();
    QTest::keyClick(&table(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(eventually([&] { return (menu = shownMenu("inventoryHeaderMenu")); }));
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->text(), "Sort by " + table().shownColumnNames().value(1));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(eventually([&] { return header->sortMarkColumn() == 1; }));

    // The mouse's way to the same menu: a right-click on the header.
    ASSERT_TRUE(eventually([&] { return shownMenu("inventoryHeaderMenu") == nullptr; }));
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 header->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(header->viewport(), &rightClick);
    ASSERT_TRUE(eventually([&] { return (menu = shownMenu("inventoryHeaderMenu")); }));
    EXPECT_EQ(menu->activeAction()->text(), "Choose columns...");
    EXPECT_TRUE(menu->actions().last()->text().startsWith("Sort by "));
    menu->close();
}

}  // namespace
}  // namespace tagbench::test
