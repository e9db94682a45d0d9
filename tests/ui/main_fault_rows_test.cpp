// Reader faults as the operator meets them in the desktop program: the connection dialog opened
// with Ctrl+K and confirmed with Enter, the inventory started with F5, the message shown in the
// window's message bar, the state in the connection control, and the same window connecting
// again to a sound reader and filling its table.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <ostream>

#include <qcoro/qcorotask.h>

#include "integration/services_sim_fixture.h"
#include "support/eventually.h"
#include "ui/actions/device_actions_card.h"
#include "ui/connection/direct_connection_popup.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/frame/message_bar.h"
#include "ui/frame/orvanto_app.h"
#include "ui/inventory/inventory_control.h"
#include "ui/inventory/inventory_table.h"
#include "ui/main/connection_control.h"
#include "ui/main/main_layout.h"
#include "ui/main_window.h"

namespace tagbench::test {
namespace {

using State = services::DeviceConnectionState;

struct WindowFaultCase {
    const char* name;
    QStringList simArguments;
    bool runsInventory = false;
    QStringList shown;
    State state = State::connected;
};

void PrintTo(const WindowFaultCase& c, std::ostream* out) {
    *out << c.name;
}

class MainWindowFaults : public ServicesSimTest,
                         public testing::WithParamInterface<WindowFaultCase> {
protected:
    void SetUp() override {
        // The window's message bar takes the messages here, as it does for the operator.
        registry.snackBarProvider()->detachMessageArea(&messages);
        app = std::make_unique<ui::OrvantoApp>(
            registry, [this](services::ServiceRegistry& services) -> QWidget* {
                page = new ui::MainLayout(services);
                return page;
            });
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        app->window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window()));
        ui::MessageBar* bar = app->window().messageBar();
        ASSERT_TRUE(eventually([this] { return registry.snackBarProvider()->hasMessageArea(); }));
        QObject::connect(bar, &ui::MessageBar::messageShown, bar,
                         [this](const services::OperatorMessage& message) {
                             // Whether this machine runs a discovery daemon is not the reader's
                             // fault.
                             if (!message.text.startsWith(QStringLiteral("Network discovery"))) {
                                 shown << message.text;
                             }
                         });
    }

    void TearDown() override {
        QCoro::waitFor(connector().disconnect());
        app.reset();
        ServicesSimTest::TearDown();
    }

    void press(QKeySequence keys) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
        QTest::keySequence(target, keys);
    }

    // The operator's way in: the dialog by its key, Enter for "Connect", the dialog gone when
    // the attempt has ended one way or the other.
    void connectThroughTheDialog() {
        press(QKeySequence(Qt::CTRL | Qt::Key_K));
        ui::ScaffoldDialog* dialog = nullptr;
        ASSERT_TRUE(eventually([&] { return (dialog = ui::ScaffoldDialog::shownOver(page)); }));
        auto* popup = qobject_cast<ui::DirectConnectionPopup*>(dialog->content());
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->actionButton()->text(), QStringLiteral("Connect"));
        ASSERT_EQ(QApplication::focusWidget(), popup->addressField());
        popup->addressField()->selectAll();
        QTest::keyClicks(popup->addressField(), readerAddress());
        bool attempted = false;
        const QMetaObject::Connection watch = QObject::connect(
            &connector(), &services::ReaderDeviceConnector::changed, page,
            [&] { attempted = attempted || connector().connectionState() == State::connecting; });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const bool ended = eventually(
            [&] {
                return ui::ScaffoldDialog::shownOver(page) == nullptr && attempted &&
                       connector().connectionState() != State::connecting;
            },
            8000);
        QObject::disconnect(watch);
        ASSERT_TRUE(ended);
    }

    // The reader sits on the dialog's default port, on a loopback address of this process's own
    // so that other programs on that port are not in the way.
    static QString readerAddress() {
        const int pid = static_cast<int>(QCoreApplication::applicationPid());
        return QStringLiteral("127.0.%1.%2").arg((pid >> 8) & 0xff).arg(pid % 250 + 2);
    }

    bool startReader(const QStringList& arguments) {
        return sim.start(QStringList{"--model", "KESTREL_LR", "--tags", "5", "--tcp",
                                     readerAddress() + QStringLiteral(":") +
                                         QString::number(ui::ConnectionControl::kDefaultTcpPort)} +
                         arguments);
    }

    // F5, and the run's end.
    void inventoryByKey() {
        QPushButton* button = page->deviceActions()->inventoryButtons().at(0);
        ASSERT_TRUE(eventually([&] { return button->isEnabled(); }));
        QSignalSpy presses(button, &QPushButton::clicked);
        press(QKeySequence(Qt::Key_F5));
        ASSERT_EQ(presses.count(), 1);
        ASSERT_TRUE(eventually([&] { return button->isEnabled(); }, 8000));
    }

    std::unique_ptr<ui::OrvantoApp> app;
    ui::MainLayout* page = nullptr;
    QStringList shown;
};

TEST_P(MainWindowFaults, TheOperatorSeesTheMessageAndConnectsAgain) {
    const WindowFaultCase& c = GetParam();
    ASSERT_TRUE(startReader(c.simArguments));
    inventory();

    connectThroughTheDialog();
    ASSERT_EQ(connector().connectionState(), c.state) << shown.join(" | ").toStdString();
    if (c.runsInventory) {
        inventoryByKey();
    }

    // Shown one after the other, each for its time: wait for the last one.
    EXPECT_TRUE(eventually([&] { return shown.size() >= c.shown.size(); }, 15000));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(page->connectionControl()->button()->isEnabled(), true);
    if (c.state == State::connected) {
        QCoro::waitFor(connector().disconnect());
    }

    // The same window against a sound reader: connected, and the table fills on F5.
    sim.stop();
    shown.clear();
    ASSERT_TRUE(startReader({}));
    connectThroughTheDialog();
    ASSERT_EQ(connector().connectionState(), State::connected) << shown.join(" | ").toStdString();
    inventoryByKey();
    EXPECT_TRUE(eventually([&] { return page->inventoryControl()->table()->lineCount() > 0; }));
    EXPECT_EQ(shown, QStringList());
}

const QString kNoInfo = QStringLiteral("Could not get device information. Disconnecting...");

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, MainWindowFaults,
    testing::Values(
        WindowFaultCase{"SilentReader", {"--silent"}, false, {kNoInfo}, State::disconnected},
        WindowFaultCase{"BootLoader", {"--bootloader"}, false, {kNoInfo}, State::disconnected},
        WindowFaultCase{"GarbageLines", {"--garbage"}, true, {}},
        WindowFaultCase{"OneByteChunks", {"--split"}, true, {}},
        WindowFaultCase{"ErrorToInventory", {"--fail", "AT+INV"}, true,
                        {"Failed to get inventory"}}),
    [](const testing::TestParamInfo<WindowFaultCase>& info) { return info.param.name; });
// clang-format on

}  // namespace
}  // namespace tagbench::test
