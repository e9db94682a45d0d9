/*
 * Follows the version texts through one connection: unknown at first, progress indicators while
 * the reader is being identified, the reader's names afterwards, and unknown again once
 * disconnected. The identifying phase is over by the time the connect call returns, so it is
 * checked from inside the connector's change signal. The final texts are compared with what the
 * device info notifier holds.
 */
#include <gtest/gtest.h>
#include <QLabel>

#include "main_sim_fixture.h"
#include "services/connection/device_info_notifier.h"
#include "ui/main/version_strings.h"

namespace tagbench {
namespace {

class VersionStringsTest : public test::MainSimTest {};

// The widget and the test share the fixture's connector and the registry's device info, so both
// see the same changes.
TEST_F(VersionStringsTest, ProgressWhileIdentifyingThenNamesThenUnknownAfterDisconnect) {
    services::DeviceInfoNotifier& info = *registry.deviceInfoProvider();
    ui::VersionStrings versions(connector, info);
    versions.show();
    const QString unknown = "Unknown  /  Unknown";
    EXPECT_EQ(versions.firmwareText()->text(), unknown);
    EXPECT_EQ(versions.hardwareText()->text(), unknown);
    EXPECT_EQ(versions.serialNumberText()->text(), "Unknown");
    EXPECT_TRUE(versions.firmwareProgress()->isHidden());

    // Counts how often the checks in the slot ran. Without it the test would pass even if no
    // change ever arrived during identification.
    int identifyingChecks = 0;
    // Connected after the widget was built, so slots the widget attached in its constructor run
    // before these checks.
    QObject::connect(&connector, &services::ReaderDeviceConnector::changed, &versions, [&] {
        if (connector.isIdentifying()) {
            ++identifyingChecks;
            EXPECT_FALSE(versions.firmwareProgress()->isHidden());
            EXPECT_FALSE(versions.hardwareProgress()->isHidden());
            EXPECT_EQ(versions.firmwareProgress()->size(), QSize(18, 18));
            EXPECT_TRUE(versions.firmwareText()->isHidden());
            EXPECT_TRUE(versions.hardwareText()->isHidden());
            EXPECT_TRUE(versions.serialNumberText()->isHidden());
        }
    });
    // Port 1 is never dialled: the fixture's factory ignores the settings and uses the simulator's
    // port.
    connectWith(
        {device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), 1, std::nullopt, 115200});
    EXPECT_GT(identifyingChecks, 0);

    const device::DeviceInfo& device = info.deviceInfo();
    ASSERT_TRUE(device.hardwareName.has_value());
    EXPECT_TRUE(versions.firmwareProgress()->isHidden());
    EXPECT_FALSE(versions.firmwareText()->isHidden());
    // Name and version fall back separately, so a reader that reports just its name would show
    // "name  /  Unknown".
    EXPECT_EQ(versions.firmwareText()->text(), device.firmwareName.value_or("Unknown") + "  /  " +
                                                   device.firmwareVersion.value_or("Unknown"));
    EXPECT_EQ(versions.hardwareText()->text(),
              *device.hardwareName + "  /  " + device.hardwareVersion.value_or("Unknown"));
    EXPECT_TRUE(versions.hardwareText()->text().startsWith("KESTREL_LR"))
        << versions.hardwareText()->text().toStdString();
    // The simulator's serial numbers are "SIM" and eight digits.
    ASSERT_TRUE(device.serialNumber.has_value());
    EXPECT_EQ(versions.serialNumberText()->text(), *device.serialNumber);
    EXPECT_TRUE(versions.serialNumberText()->text().startsWith("SIM"));
    EXPECT_FALSE(versions.serialNumberText()->isHidden());

    // The fixture disconnects once more in TearDown, so a second disconnect has to be harmless.
    QCoro::waitFor(connector.disconnect());
    EXPECT_EQ(versions.firmwareText()->text(), unknown);
    EXPECT_EQ(versions.hardwareText()->text(), unknown);
    EXPECT_EQ(versions.serialNumberText()->text(), "Unknown");
}

}  // namespace
}  // namespace tagbench
