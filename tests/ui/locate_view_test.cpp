// The locate view end to end, offscreen, against a simulated UHF reader on loopback: when
// "Locate" may be pressed, opening it from the selected row (button, context menu) starts
// locating and shows the tag's reading; Escape, "Close" or a cut link close it with the
// inventory stopped and the switches as they were.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <memory>

#include "integration/services_sim_fixture.h"
#include "rfid/hf_inventory_result.h"
#include "rfid/uhf_inventory_result.h"
#include "services/locate/locate_notifier.h"
#include "support/qstring_printer.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/inventory/inventory_control.h"
#include "ui/inventory/inventory_table.h"
#include "ui/locate/locate_button.h"
#include "ui/locate/locate_pulse.h"
#include "ui/locate/locate_view.h"
#include "ui/locate/rssi_gauge.h"
#include "ui/main/main_layout.h"

namespace tagbench {
namespace {

using Phase = services::LocateNotifier::Phase;

// Eight tags are simulated, but connectAndInventory() expects exactly two in the list after one
// inventory. The last pair gives tag 0 a level of -45 dBm, which the gauge and value checks rely
// on.
const QStringList kSim = {"--model", "KESTREL_LR", "--tags",     "8",
                          "--rate",  "1000",       "--tag-rssi", "0:-45"};

// The control is a child of a real top-level window because shownView() looks for the dialog over
// that window. The helpers read their state from the same registry that the control was given.
class LocateViewTest : public test::ServicesSimTest {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1050, 650);
        control = new ui::InventoryControl(registry, window.get());
        control->resize(1050, 650);
        window->show();
    }

    void TearDown() override {
        // The widgets go before the base fixture is torn down, since the control works on its
        // registry. This also deletes the control, which the window owns.
        window.reset();
        ServicesSimTest::TearDown();
    }

    services::LocateNotifier& locate() { return *registry.locateProvider(); }
    ui::LocateButton* button() { return control->locateButton(); }

    // Connects and lists the tags at antenna 1, tag 0 (at -45 dBm) first.
    void connectAndInventory() {
        // An ASSERT_ leaves only this helper, which is why it returns void. A failure here is
        // recorded and the calling test goes on.
        ASSERT_TRUE(connectTo(kSim));
        QCoro::waitFor(inventory().inventory());
        ASSERT_EQ(inventory().results().size(), 2);
        // The context menu test asks for the rectangle of row 1 straight after this, so the
        // control is rebuilt from the new results here.
        control->rebuild();
    }

    // The cast is unchecked, so this may be used only on UHF rows, and the index must be within
    // the results: 0 or 1 after connectAndInventory().
    QString epcOf(int index) {
        return static_cast<const rfid::UhfInventoryResult&>(*inventory().results().at(index))
            .tag.epc;
    }

    // Gives null both when no dialog is over the window and when the dialog holds something else,
    // so the same call serves to wait for the view to appear and to disappear.
    ui::LocateView* shownView() {
        ui::ScaffoldDialog* scaffold = ui::ScaffoldDialog::shownOver(window.get());
        return scaffold ? qobject_cast<ui::LocateView*>(scaffold->content()) : nullptr;
    }

    // Waits for the view and for a reading of the tag on it.
    ui::LocateView* waitForReading() {
        ui::LocateView* view = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (view = shownView()) != nullptr; }));
        // A function that returns a value cannot use ASSERT_, so the missing view is handed back
        // as null and the caller asserts on it. Going on would dereference it in the next wait.
        if (!view) {
            return nullptr;
        }
        // Both conditions are polled together, because the phase can be locating before the first
        // reading has reached the gauge.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return locate().phase() == Phase::locating && view->gauge()->rssi().has_value();
        }));
        return view;
    }

    // After closing: no view, nothing running, the RSSI switch back off on the reader.
    void expectClosedAndRestored() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return locate().phase() == Phase::idle; }));
        EXPECT_TRUE(QTest::qWaitFor([this] { return shownView() == nullptr; }));
        EXPECT_FALSE(inventory().isContInventoryRunning());
        EXPECT_FALSE(inventory().rfOn());
        // The switches are read back from the reader itself, so this helper needs a link that is
        // still up; the cut link test makes its own checks instead. Comparing the whole string
        // makes a change in any of the four fields fail.
        const std::optional<rfid::UhfInvSettings> switches =
            QCoro::waitFor(config().readInvSettings());
        ASSERT_TRUE(switches);
        EXPECT_EQ(switches->toProtocolString(), "0,0,0,0");
    }

    std::unique_ptr<QWidget> window;
    // Not owned: it is deleted with its parent widget, so it must be set anew or cleared once that
    // parent is gone.
    ui::InventoryControl* control = nullptr;
};

TEST_F(LocateViewTest, OfferedOnlyForASelectedUhfRowOfAConnectedIdleReader) {
    EXPECT_EQ(button()->text(), "Locate");
    // Made by hand so that a UHF row can be selected with no reader connected. It serves again
    // after the disconnect at the end, where the link is again the only thing lacking.
    auto row = std::make_shared<rfid::UhfInventoryResult>(rfid::UhfTag{"3034AA", "", 0}, 1);
    inventory().selectData(row);
    EXPECT_FALSE(button()->isEnabled());  // no reader

    connectAndInventory();
    EXPECT_FALSE(button()->isEnabled());  // nothing selected
    inventory().selectData(inventory().results().first());
    EXPECT_TRUE(button()->isEnabled());
    inventory().selectData(
        std::make_shared<rfid::HfInventoryResult>(rfid::HfTag{QStringLiteral("E004")}));
    EXPECT_FALSE(button()->isEnabled());  // not a UHF row

    // While another inventory runs there is no locating on top of it.
    QCoro::waitFor(inventory().startContInventory());
    // The last selection was the HF row, which disables the button by itself. With a UHF row
    // selected, only the running inventory can be the reason.
    inventory().selectData(inventory().results().first());
    EXPECT_FALSE(button()->isEnabled());
    QCoro::waitFor(inventory().stopContInventory());
    inventory().selectData(inventory().results().first());
    EXPECT_TRUE(button()->isEnabled());

    QCoro::waitFor(connector().disconnect());
    inventory().selectData(row);
    EXPECT_FALSE(button()->isEnabled());
}

TEST_F(LocateViewTest, OpeningFromTheSelectedRowStartsItAndEscapeStopsIt) {
    connectAndInventory();
    // Taken before the click, so the comparison does not depend on what the result list holds
    // while locating runs.
    const QString epc = epcOf(0);
    inventory().selectData(inventory().results().first());
    QTest::mouseClick(button(), Qt::LeftButton);

    ui::LocateView* view = waitForReading();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(locate().epc(), epc);
    EXPECT_EQ(view->accessibleName(), "Locate " + epc);
    EXPECT_FALSE(button()->isEnabled());
    // The reading of tag 0 alone, on the gauge, in words and for screen readers.
    EXPECT_NEAR(*view->gauge()->rssi(), -45.0, 2.0);
    // Cutting the last four characters turns "-45 dBm" into "-45", and the number must lie from
    // -47 to -43. This is the same 2 dB margin as on the gauge, polled because the label may
    // follow a little later.
    EXPECT_TRUE(QTest::qWaitFor([view] {
        const QString value = view->valueLabel()->text();
        return value.endsWith(" dBm") && value.chopped(4).toInt() <= -43 &&
               value.chopped(4).toInt() >= -47;
    }));
    EXPECT_EQ(view->gauge()->accessibleName(), "Signal strength");
    EXPECT_TRUE(view->gauge()->accessibleDescription().endsWith(" dBm"));
    EXPECT_TRUE(view->lastSeenLabel()->text().startsWith("last seen 0."));
    EXPECT_EQ(view->antennaLabel()->text(), "Antenna 1");
    // At about -45 dBm the pulse beats every ~0.37 s: it is seen lit within a second.
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->pulse()->isLit(); }, 1500));

    // Escape goes to the widget that has the focus, as a real key press would, and to the view
    // only if nothing has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view,
                    Qt::Key_Escape);
    expectClosedAndRestored();
    // Locating must not leave the operator with an empty list. The wait allows for rows that come
    // back only after the view has closed.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !inventory().results().isEmpty(); }));
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST_F(LocateViewTest, TheContextMenuLocatesTheRowUnderThePointerAndCloseStopsIt) {
    connectAndInventory();
    ui::InventoryTable* table = control->table();
    const QString epc = epcOf(1);
    // The second row is used because nothing has selected it, so the check below proves that the
    // menu request selects the row under the pointer.
    const QRect line = table->visualRect(table->model()->index(1, 0));
    ASSERT_TRUE(line.isValid());
    // Emitting the signal stands in for the right click. The handler has to return with the menu
    // still open, or the lines below would not be reached in time to find it.
    emit table->customContextMenuRequested(line.center());

    auto* menu = control->findChild<QMenu*>("inventoryRowMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(inventory().selectedResult(), inventory().results().at(1));
    // value(0) gives null for an empty menu where at(0) would stop the program, so the next line
    // can report it.
    QAction* locateAction = menu->actions().value(0);
    ASSERT_NE(locateAction, nullptr);
    EXPECT_EQ(locateAction->text(), "Locate");
    EXPECT_TRUE(locateAction->isEnabled());
    locateAction->trigger();
    // Triggering an action from code does not close its menu, and an open popup would take the
    // mouse input meant for the view.
    menu->close();

    ui::LocateView* view = waitForReading();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(locate().epc(), epc);
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    expectClosedAndRestored();
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST_F(LocateViewTest, ACutLinkClosesTheViewWithTheUsualLine) {
    connectAndInventory();
    inventory().selectData(inventory().results().first());
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_NE(waitForReading(), nullptr);

    sim.stop();
    EXPECT_TRUE(QTest::qWaitFor([this] { return shownView() == nullptr; }));
    // Checked without waiting, unlike the connection state below: once the view is gone, locating
    // must already have ended.
    EXPECT_EQ(locate().phase(), Phase::idle);
    EXPECT_FALSE(inventory().isContInventoryRunning());
    EXPECT_TRUE(QTest::qWaitFor([this] {
        return connector().connectionState() == services::DeviceConnectionState::disconnected;
    }));
    // The connector's own line for a link closed under it, and nothing from locating.
    EXPECT_EQ(takeMessages(), QStringList{"error: A connection error occurred. Disconnecting..."});
}

TEST_F(LocateViewTest, CtrlGOnTheMainPageLocatesTheSelectedRow) {
    // The main page of its own: its window-wide keys, not the panel above.
    window.reset();
    auto page = std::make_unique<ui::MainLayout>(registry);
    // connectAndInventory() rebuilds whatever this points to, and the old control went with the
    // window, so it is set to the page's own before that call.
    control = page->inventoryControl();
    page->resize(1050, 650);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    const auto pressCtrlG = [&page] {
        // Looked up at each press, since the focus may move between them.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page.get();
        QTest::keySequence(target, QKeySequence(Qt::CTRL | Qt::Key_G));
    };
    // With no reader and no selection the key must open nothing; the same is tried below with a
    // reader but still no selection.
    pressCtrlG();
    EXPECT_EQ(ui::ScaffoldDialog::shownOver(page.get()), nullptr);

    connectAndInventory();
    pressCtrlG();  // nothing selected
    EXPECT_EQ(ui::ScaffoldDialog::shownOver(page.get()), nullptr);
    inventory().selectData(inventory().results().first());
    // The key is pressed only once the button is enabled, so that a press made too early cannot
    // pass for a key that does nothing.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->inventoryControl()->locateButton()->isEnabled(); }));
    pressCtrlG();
    ui::ScaffoldDialog* dialog = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (dialog = ui::ScaffoldDialog::shownOver(page.get())); }));
    EXPECT_NE(qobject_cast<ui::LocateView*>(dialog->content()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return locate().phase() == Phase::locating; }));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                    Qt::Key_Escape);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ui::ScaffoldDialog::shownOver(page.get()) == nullptr; }));
    EXPECT_TRUE(QTest::qWaitFor([this] { return locate().phase() == Phase::idle; }));
    EXPECT_FALSE(inventory().isContInventoryRunning());
    EXPECT_EQ(takeMessages(), QStringList());
    // The page is destroyed at the end of this test, and its control with it, so the pointer is
    // cleared before the fixture's own teardown.
    control = nullptr;
}

}  // namespace
}  // namespace tagbench
