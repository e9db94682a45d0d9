/*
 * Checks the status bar against a simulated reader: the colours of its LEDs, the card with the
 * reader's inputs and outputs, and the message history behind the error LED. The bar is given just
 * the service registry, and the tests drive the notifiers of that same registry, so what happens
 * there has to reach the widgets through this shared state. Tests that need a reader start the
 * simulator first, because its port goes into the connection settings, then connect and wait until
 * inventory is enabled before they send a command. The history tests run without a reader.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <set>

#include <qcoro/qcorotask.h>

#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "sim/sim_process.h"
#include "support/eventually.h"
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"
#include "ui/controls/led_display.h"
#include "ui/main/io_card.h"
#include "ui/main/message_history_view.h"
#include "ui/main/status_bar.h"

namespace tagbench {
namespace {

// The idle colour. It is compared as a whole QColor, so an LED of nearly the same grey would show
// up under its hex name instead.
const QColor kGrey(128, 128, 128);

// The LED colours as "Connected=G RF=G Tag=G Error=G", G for grey and the colour's name else.
QString ledState(const ui::StatusBar& bar) {
    // QColor::name() gives "#rrggbb", so a lit green LED reads "#00ff00" in the expected strings.
    const auto name = [](const ui::LedDisplay* led) {
        return led->color() == kGrey ? QStringLiteral("grey") : led->color().name();
    };
    return QStringLiteral("Connected=%1 RF=%2 Tag=%3 Error=%4")
        .arg(name(bar.connectedLed()), name(bar.rfOnLed()), name(bar.tagDetectLed()),
             name(bar.errorLed()));
}

// The simulator is not started here, so each test chooses its own arguments or does without it.
class StatusBarTest : public ::testing::Test {
protected:
    services::ReaderDeviceConnector& connector() { return *registry.connectionProvider(); }

    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse, so the documents directory is set up before the registry and outlives it, and the
    // message area, which is built on the registry's snack bar, goes before the registry does.
    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    test::RecordingMessageArea messages{*registry.snackBarProvider()};
    simtest::SimProcess sim;
};

TEST_F(StatusBarTest, LedsFollowTheConnectionAndTheInventoryAndErrorStaysGrey) {
    ui::StatusBar bar(registry);
    bar.show();
    for (ui::LedDisplay* led :
         {bar.connectedLed(), bar.rfOnLed(), bar.tagDetectLed(), bar.errorLed()}) {
        EXPECT_TRUE(led->isActive());
        // Only the error LED answers a tap: it opens the message history.
        EXPECT_EQ(led->isTappable(), led == bar.errorLed());
    }
    EXPECT_EQ(bar.connectedLed()->label(), "Connected");
    EXPECT_EQ(bar.rfOnLed()->label(), "RF On");
    EXPECT_EQ(bar.tagDetectLed()->label(), "Tag Detect");
    EXPECT_EQ(bar.errorLed()->label(), "Error");
    EXPECT_EQ(ledState(bar), "Connected=grey RF=grey Tag=grey Error=grey");

    // The yellow RF state exists only while the inventory runs, when the test is blocked in
    // waitFor. It is therefore collected from the change signals and looked up afterwards.
    std::set<QString> seen;
    services::InventoryNotifier& inventory = *registry.inventoryProvider();
    // The bar was built before these two connections. Qt calls directly connected slots in the
    // order of connection, so slots the bar attached in its constructor have run by the time the
    // state is recorded.
    QObject::connect(&inventory, &services::InventoryNotifier::changed, &bar,
                     [&] { seen.insert(ledState(bar)); });
    QObject::connect(&connector(), &services::ReaderDeviceConnector::changed, &bar,
                     [&] { seen.insert(ledState(bar)); });

    ASSERT_TRUE(sim.start({"--model", "KESTREL_LR", "--tags", "2"}));
    QCoro::waitFor(
        connector().setConnectionSettings({device::ConnectionType::tcp, QStringLiteral("127.0.0.1"),
                                           sim.port(), std::nullopt, 115200},
                                          false));
    QCoro::waitFor(connector().connect());
    ASSERT_EQ(connector().connectionState(), services::DeviceConnectionState::connected);
    EXPECT_EQ(ledState(bar), "Connected=#00ff00 RF=grey Tag=grey Error=grey");
    // Being connected is not enough for an inventory: it becomes enabled some time later, hence
    // the wait of up to five seconds.
    ASSERT_TRUE(::tagbench::test::eventually([&] { return inventory.inventoryEnabled(); }, 5000));

    QCoro::waitFor(inventory.inventory());
    ASSERT_FALSE(inventory.results().isEmpty()) << messages.errorTexts().join('\n').toStdString();
    EXPECT_TRUE(seen.count("Connected=#00ff00 RF=#ffff00 Tag=grey Error=grey"));
    // This has to be checked straight after the inventory, without a wait in between: the tag LED
    // is blue only for a while and goes back to grey on its own, which the next check waits for.
    EXPECT_EQ(ledState(bar), "Connected=#00ff00 RF=grey Tag=#0000ff Error=grey");
    ASSERT_TRUE(::tagbench::test::becomes([&] { return ledState(bar); },
                                          "Connected=#00ff00 RF=grey Tag=grey Error=grey"));

    QCoro::waitFor(connector().disconnect());
    EXPECT_EQ(ledState(bar), "Connected=grey RF=grey Tag=grey Error=grey");
    // The set holds every distinct state seen from before the connection until after the
    // disconnect, so an error LED lit even briefly would be found here.
    for (const QString& state : seen) {
        EXPECT_TRUE(state.endsWith("Error=grey")) << state.toStdString();
    }
}

TEST_F(StatusBarTest, TheIoCardShowsTheReadersOutputsAndTogglesThem) {
    ui::StatusBar bar(registry);
    bar.show();
    // isHidden() looks at the widget's own flag, not at whether its parents are on screen, so it
    // shows what the bar decided for the card.
    EXPECT_TRUE(bar.ioCard()->isHidden());

    ASSERT_TRUE(sim.start({"--model", "KESTREL_LR"}));
    QCoro::waitFor(
        connector().setConnectionSettings({device::ConnectionType::tcp, QStringLiteral("127.0.0.1"),
                                           sim.port(), std::nullopt, 115200},
                                          false));
    QCoro::waitFor(connector().connect());
    services::ReaderConfigNotifier& config = *registry.readerConfigProvider();
    // The card follows once the device settings are loaded after connecting.
    ASSERT_TRUE(::tagbench::test::eventually(
        [&] { return !bar.ioCard()->outputButtons().isEmpty(); }, 5000));
    EXPECT_FALSE(bar.ioCard()->isHidden());
    // Stops the test on a mismatch. Together with the wait for a first button this makes index 0
    // below valid for both the buttons and the states.
    ASSERT_EQ(bar.ioCard()->outputButtons().size(), config.outputStates().size());
    EXPECT_EQ(bar.ioCard()->inputIcons().size(), config.inputStates().size());
    // The output must start switched off, or finding it on after the click would prove nothing.
    ASSERT_FALSE(config.outputStates()[0]);
    // The reader takes one command at a time: the rest of the configuration is loaded first.
    ASSERT_TRUE(::tagbench::test::eventually(
        [&] { return registry.inventoryProvider()->inventoryEnabled(); }, 5000));

    // The switch follows the click at once; the reader's answer ends the toggle with a change.
    QSignalSpy toggled(&config, &services::ReaderConfigNotifier::changed);
    // The spy is already listening before the click, so a change signalled during the click is
    // counted too.
    QTest::mouseClick(bar.ioCard()->outputButtons()[0], Qt::LeftButton);
    ASSERT_TRUE(::tagbench::test::eventually([&] { return config.outputStates()[0]; }, 5000));
    ASSERT_TRUE(::tagbench::test::eventually([&] { return toggled.count() >= 1; }, 5000));
    // Looked at again after the change signal: the state is set before the reader has answered, so
    // only the value that remains afterwards shows that the toggle was accepted.
    EXPECT_TRUE(config.outputStates()[0]) << "the reader refused the toggle";
    QCoro::waitFor(connector().disconnect());
}

// The open history view, or nullptr.
ui::MessageHistoryView* openHistory() {
    // Searches by type through the visible top-level windows, as the history opens in a window the
    // test has no pointer to. A closed window that is not yet deleted is hidden and so does not
    // count as open. findChild looks at descendants only, so the view must sit inside the window
    // and not be the window itself.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            if (auto* view = widget->findChild<ui::MessageHistoryView*>()) {
                return view;
            }
        }
    }
    return nullptr;
}

TEST_F(StatusBarTest, ATapOnTheErrorLedOpensTheMessageHistoryWhichFollowsAndCopies) {
    QWidget window;
    window.resize(900, 600);
    // The window owns the bar and deletes it at the end of the test body, while the registry in
    // the fixture is still alive.
    auto* bar = new ui::StatusBar(registry, &window);
    window.show();
    services::SnackBarStateNotifier& snackBar = *registry.snackBarProvider();
    snackBar.showError("Failed to read data from tag E200");
    snackBar.showInfo("Logging stopped.");

    QTest::mouseClick(bar->errorLed()->lamp(), Qt::LeftButton);
    ui::MessageHistoryView* view = nullptr;
    // The lambda stores the view as it polls, so the pointer is valid once the wait succeeds.
    ASSERT_TRUE(::tagbench::test::eventually([&] { return (view = openHistory()) != nullptr; }));
    // Even with an error in the history the LED stays grey; it serves as the button that opens the
    // history.
    EXPECT_EQ(bar->errorLed()->color(), kGrey);
    // The oldest message comes first. The level is padded to a common width, "Error" with two
    // spaces and "Info" with three, so the texts line up. Only the ends are compared because
    // something else precedes the level on each line.
    QStringList lines = view->textView()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2) << view->textView()->toPlainText().toStdString();
    EXPECT_TRUE(lines[0].endsWith("  Error  Failed to read data from tag E200"));
    EXPECT_TRUE(lines[1].endsWith("  Info   Logging stopped."));

    // A message raised while the history is open joins at the bottom.
    snackBar.showError("Could not export data to csv");
    // Read without waiting: the open view must already be up to date when showError returns.
    lines = view->textView()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith("  Error  Could not export data to csv"));

    // Emptied first, so that text left over from earlier cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), snackBar.history().toText());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->textView()->toPlainText());

    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(::tagbench::test::eventually([&] { return openHistory() == nullptr; }));
}

// The registry is new for each test, so no messages from the other tests are in this history.
TEST_F(StatusBarTest, AnEmptyHistorySaysSoAndHasNothingToCopy) {
    QWidget window;
    auto* bar = new ui::StatusBar(registry, &window);
    window.show();
    QTest::mouseClick(bar->errorLed()->lamp(), Qt::LeftButton);
    ui::MessageHistoryView* view = nullptr;
    ASSERT_TRUE(::tagbench::test::eventually([&] { return (view = openHistory()) != nullptr; }));
    EXPECT_TRUE(view->textView()->toPlainText().isEmpty());
    EXPECT_EQ(view->textView()->placeholderText(), "No messages yet.");
    EXPECT_FALSE(view->copyButton()->isEnabled());
    // The key goes to the text view and not to the window, so Escape must close the history even
    // when it arrives at the text.
    QTest::keyClick(view->textView(), Qt::Key_Escape);
    EXPECT_TRUE(::tagbench::test::eventually([&] { return openHistory() == nullptr; }));
}

}  // namespace
}  // namespace tagbench
