/*
 * Takes the connection control through connecting and disconnecting and compares its button, icon
 * and text with the state of the connector. Two tests use a control on the fixture's registry and
 * connector: one records the button's states in order, the other checks what is shown for serial
 * and TCP settings. The last test builds its own registry and window and goes the operator's way,
 * from the button through the dialog to a simulated reader on loopback. Settings have to be in
 * place before connecting, either applied directly or typed into the dialog.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "main_sim_fixture.h"
#include "support/eventually.h"
#include "ui/connection/direct_connection_popup.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/main/connection_control.h"

namespace tagbench {
namespace {

class ConnectionControlTest : public test::MainSimTest {
protected:
    // Puts text and enabled state into one string, such as "Connecting... (disabled)", so that a
    // whole sequence can be compared as a list.
    QString buttonState() const {
        return control.button()->text() + (control.button()->isEnabled() ? "" : " (disabled)");
    }

    // A member of the derived class, so it is built after the fixture's registry and connector and
    // destroyed before them.
    ui::ConnectionControl control{registry, connector};
};

TEST_F(ConnectionControlTest, TheButtonFollowsTheConnectionState) {
    control.show();
    EXPECT_EQ(buttonState(), "Select Device");
    EXPECT_EQ(control.button()->width(), 140);
    EXPECT_TRUE(control.connectionIcon()->isHidden());
    EXPECT_TRUE(control.connectionText()->isHidden());

    QStringList seen;
    QObject::connect(&connector, &services::ReaderDeviceConnector::changed, &control, [&] {
        // The signal may come more than once for the same look of the button; only a state that
        // differs from the last one is kept.
        if (seen.isEmpty() || seen.last() != buttonState()) {
            seen << buttonState();
        }
    });
    QCoro::waitFor(apply(
        {device::ConnectionType::tcp, QStringLiteral("10.1.2.3"), 4001, std::nullopt, 115200}));
    // Drops whatever applying the settings recorded, so the list holds only the steps of
    // connecting.
    seen.clear();
    QCoro::waitFor(connector.connect());
    // The button reads the same connected as disconnected; only the icon and the text tell the two
    // apart.
    EXPECT_EQ(seen, (QStringList{"Connecting... (disabled)", "Select Device"}));
    EXPECT_FALSE(control.connectionIcon()->isHidden());

    seen.clear();
    QCoro::waitFor(connector.disconnect());
    EXPECT_EQ(seen, (QStringList{"Disconnecting... (disabled)", "Select Device"}));
    EXPECT_TRUE(control.connectionIcon()->isHidden());
    EXPECT_TRUE(control.connectionText()->isHidden());
}

TEST_F(ConnectionControlTest, WhileConnectedItShowsTheKindOfConnectionAndItsTarget) {
    struct Case {
        services::ConnectionSettings settings;
        QString icon;
        QString text;
    };
    // Missing parts are covered too: serial without a port name gives an empty text, and TCP
    // without a port keeps the colon, as in "reader.local:".
    const QList<Case> cases{
        {{device::ConnectionType::serial, std::nullopt, std::nullopt, std::nullopt, 115200},
         "USB",
         ""},
        {{device::ConnectionType::serial, std::nullopt, std::nullopt,
          QStringLiteral("/dev/ttyUSB3"), 115200},
         "USB",
         "/dev/ttyUSB3"},
        {{device::ConnectionType::tcp, QStringLiteral("10.0.0.9"), 4001, std::nullopt, 115200},
         "Network",
         "10.0.0.9:4001"},
        {{device::ConnectionType::tcp, QStringLiteral("reader.local"), std::nullopt, std::nullopt,
          0},
         "Network",
         "reader.local:"},
    };
    control.show();
    for (const Case& c : cases) {
        connectWith(c.settings);
        EXPECT_FALSE(control.connectionIcon()->isHidden());
        EXPECT_FALSE(control.connectionIcon()->pixmap().isNull());
        EXPECT_EQ(control.connectionIcon()->toolTip(), c.icon);
        EXPECT_EQ(control.connectionText()->text(), c.text);
        EXPECT_EQ(control.connectionText()->font().pixelSize(), 12);
        // Each case must start disconnected, or the icon could still be the one from the case
        // before.
        QCoro::waitFor(connector.disconnect());
    }
}

TEST(ConnectionControlDialog, PressingOpensTheDialogAndConnectStartsConnecting) {
    // Locals are destroyed in reverse order: the window with its control first, then the registry,
    // and the simulator last, so it outlasts everything that talks to it.
    simtest::SimProcess sim;
    // The dialog always offers the default port; the simulator takes it on an address of its own.
    ASSERT_TRUE(sim.start({"--model", "KESTREL_LR", "--tcp", "127.0.0.78:10001"}));
    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    QWidget window;
    window.resize(800, 600);
    auto* control = new ui::ConnectionControl(registry, &window);
    window.show();

    QTest::mouseClick(control->button(), Qt::LeftButton);
    ui::DirectConnectionPopup* popup = nullptr;
    // The popup is looked up afresh on each poll and must also be visible, since the clicks and
    // keys below go to its widgets.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* dialog = ui::ScaffoldDialog::shownOver(&window);
        popup = dialog ? qobject_cast<ui::DirectConnectionPopup*>(dialog->content()) : nullptr;
        return popup != nullptr && popup->isVisible();
    }));
    EXPECT_EQ(popup->workingCopy().ipPort, 10001);
    EXPECT_EQ(popup->workingCopy().baudrate, 115200);
    // The dialog closes the previous connection on the turn after it is first shown; an
    // operator cannot press Connect before that.
    QCoreApplication::processEvents();
    QTest::keyClicks(popup->addressField(), "127.0.0.78");
    ASSERT_TRUE(::tagbench::test::eventually([&] { return popup->actionButton()->isEnabled(); }));
    QTest::mouseClick(popup->actionButton(), Qt::LeftButton);
    // Read straight after the click with no wait, so the press itself must already have put the
    // control into connecting.
    EXPECT_EQ(control->button()->text(), "Connecting...");
    EXPECT_FALSE(control->button()->isEnabled());
    services::ReaderDeviceConnector& connector = *registry.connectionProvider();
    ASSERT_TRUE(::tagbench::test::becomes([&] { return connector.connectionState(); },
                                          services::DeviceConnectionState::connected, 5000));
    EXPECT_EQ(control->button()->text(), "Select Device");
    EXPECT_EQ(control->connectionText()->text(), "127.0.0.78:10001");
    // Waited for, so that the link is closed before the registry and the simulator go.
    QCoro::waitFor(connector.disconnect());
}

}  // namespace
}  // namespace tagbench
