// The configuration and inventory services as the program wires them in the service registry:
// the inventory service's connect hook loads the reader's settings and switches, and the table
// columns follow the TID and RSSI switches.
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "reader/uhf/uhf_reader_at.h"
#include "rfid/uhf_inventory_result.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/application_directory_notifier.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "sim/sim_process.h"
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"

namespace tagbench {
namespace {

// Checks the wiring that ServiceRegistry sets up between the configuration, inventory and
// connection services. Connecting the reader is enough to start loading its settings; the test
// waits until the inventory action is enabled, then compares the column names before and after the
// TID switch is turned on. An inventory run shows that the switch reached the reader, and a
// disconnect shows that the configuration is dropped.
QStringList columnNames(const services::InventoryNotifier& inventory) {
    QStringList names;
    for (const rfid::TableHeaderElementPtr& header : inventory.availableHeaders()) {
        names.append(header->name);
    }
    return names;
}

TEST(ConfigRegistrySimTest, ConnectLoadsTheSwitchesAndTheColumnsFollowThem) {
    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    registry.applicationDirectoryProvider()->setApplicationTitle();
    // Attached before connecting, so errors raised while connecting or loading are recorded too.
    test::RecordingMessageArea messages(*registry.snackBarProvider());
    services::InventoryNotifier* inventory = registry.inventoryProvider();
    services::ReaderConfigNotifier* config = registry.readerConfigProvider();
    services::ReaderDeviceConnector* connector = registry.connectionProvider();

    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "KESTREL_FL", "--tags", "3"}));
    QCoro::waitFor(
        connector->setConnectionSettings({device::ConnectionType::tcp, QStringLiteral("127.0.0.1"),
                                          sim.port(), std::nullopt, 115200},
                                         false));
    QCoro::waitFor(connector->connect());
    ASSERT_EQ(connector->connectionState(), services::DeviceConnectionState::connected);

    // The inventory actions are enabled only after the configuration was loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inventory->inventoryEnabled(); }, 5000));
    ASSERT_TRUE(config->invSettings());
    EXPECT_EQ(config->antennaCount(), 2);
    EXPECT_TRUE(config->isConfigAvailable());
    const QStringList plain = columnNames(*inventory);
    EXPECT_FALSE(plain.contains("TID"));
    EXPECT_FALSE(plain.contains("RSSI"));
    EXPECT_TRUE(plain.contains("Last Antenna"));

    // wait() counts only signals that arrive after it is called, so one sent during setWithTid
    // itself does not satisfy it.
    QSignalSpy configChanges(config, &services::ReaderConfigNotifier::changed);
    config->setWithTid(true);
    EXPECT_TRUE(columnNames(*inventory).contains("TID")) << "columns follow the switch at once";
    ASSERT_TRUE(configChanges.wait(5000));
    EXPECT_TRUE(config->withTid());

    QCoro::waitFor(inventory->inventory());
    ASSERT_FALSE(inventory->results().isEmpty());
    const auto row =
        std::dynamic_pointer_cast<rfid::UhfInventoryResult>(inventory->results().first());
    ASSERT_TRUE(row);
    // The row carries a TID because the switch is on; only its leading digits are compared.
    EXPECT_TRUE(row->tag.tid.startsWith("E2801160")) << row->tag.tid.toStdString();
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << messages.errorTexts().join(" | ").toStdString();

    QCoro::waitFor(connector->disconnect());
    // After a disconnect the optional is empty, and the antenna count falls from 2 back to 1.
    EXPECT_FALSE(config->config());
    EXPECT_EQ(config->antennaCount(), 1);
}

}  // namespace
}  // namespace tagbench
