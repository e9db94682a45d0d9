// The connection dialog with readers found by mDNS. A program of its own: the process keeps its
// first system bus connection, and this test needs the private bus of its network namespaces.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "services/discovery/network_device_provider.h"
#include "services/service_registry.h"
#include "support/eventually.h"
#include "support/mdns_namespaces.h"
#include "support/temporary_documents.h"
#include "ui/connection/direct_connection_popup.h"

namespace tagbench {
namespace {

TEST(DirectConnectionPopupDiscovery, AFoundReaderIsSelectedByItsAddressOrByChoosingIt) {
    test::MdnsNamespaces network;
    TAGBENCH_REQUIRE_MDNS_NAMESPACES(network);
    const QByteArray previousBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", network.busAddress());
    const QString reader = QString::fromLatin1(test::MdnsNamespaces::readerAddress);
    ASSERT_EQ(network.announce(
                  {{"Reader One", 10001, "reader-one"}, {"Reader Two", 10002, "reader-one"}}),
              "");
    ASSERT_EQ(network.startDaemon(), "");

    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    services::NetworkDeviceProvider& devices = *registry.networkDeviceProvider();
    ui::DirectConnectionPopup popup(*registry.connectionProvider(),
                                    *registry.serialPortListProvider(), devices, 10001,
                                    device::Baudrate::b115200);
    popup.show();
    // The first scan runs while the freshly started daemon may not have heard the announcements
    // yet; the operator's scan finds them.
    ASSERT_TRUE(::tagbench::test::eventually([&] { return !devices.isScanning(); }, 16000));
    EXPECT_EQ(popup.scanDevicesButton()->text(), "Scan Devices");
    if (devices.localNetworkDevices().isEmpty()) {
        EXPECT_FALSE(popup.noNetworkDeviceLabel()->isHidden());
        EXPECT_EQ(popup.noNetworkDeviceLabel()->text(), "no local network device found");
        EXPECT_TRUE(popup.networkDeviceBox()->isHidden());
    }
    QTest::mouseClick(popup.scanDevicesButton(), Qt::LeftButton);
    EXPECT_EQ(popup.scanDevicesButton()->text(), "Scanning...");
    EXPECT_FALSE(popup.scanDevicesButton()->isEnabled());
    ASSERT_TRUE(::tagbench::test::eventually([&] { return !devices.isScanning(); }, 16000));
    ASSERT_EQ(devices.localNetworkDevices().size(), 2);
    EXPECT_EQ(popup.scanDevicesButton()->text(), "Scan Devices");
    QComboBox* box = popup.networkDeviceBox();
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(popup.noNetworkDeviceLabel()->isHidden());
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->placeholderText(), "Select device");

    // Typing the address of the reader on the current port selects it; a further key does not.
    QTest::keyClicks(popup.addressField(), reader);
    ASSERT_TRUE(devices.selectedNetworkDevice().has_value());
    EXPECT_EQ(devices.selectedNetworkDevice()->ipPort, 10001);
    EXPECT_EQ(box->currentIndex(),
              devices.localNetworkDevices().indexOf(*devices.selectedNetworkDevice()));
    QTest::keyClick(popup.addressField(), Qt::Key_1);
    EXPECT_FALSE(devices.selectedNetworkDevice().has_value());
    EXPECT_EQ(box->currentIndex(), -1);

    // Choosing the reader on the other port takes its address and port.
    const int other = devices.localNetworkDevices()[0].ipPort == 10002 ? 0 : 1;
    box->setCurrentIndex(other);
    emit box->activated(other);
    EXPECT_EQ(popup.workingCopy().ipPort, 10002);
    EXPECT_EQ(popup.workingCopy().ipAddr, reader);
    EXPECT_EQ(popup.portText(), "10002");
    // A port other than the default is shown with the address, so that it is kept.
    EXPECT_EQ(popup.addressField()->text(), reader + ":10002");
    ASSERT_TRUE(devices.selectedNetworkDevice().has_value());
    EXPECT_EQ(devices.selectedNetworkDevice()->ipPort, 10002);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", previousBus);
}

}  // namespace
}  // namespace tagbench
