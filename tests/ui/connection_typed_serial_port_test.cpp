// The connection dialog on real serial lines: a port the default list leaves out is offered with
// "Show all ports" and reached by typing its path. The lines are pseudo-terminals made to look
// like USB serial ports; the reader simulator answers on the far end.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cerrno>
#include <cstring>

#include <qcoro/qcorotask.h>

#include "services/connection/device_info_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/discovery/network_device_provider.h"
#include "services/discovery/serial_port_list.h"
#include "services/service_registry.h"
#include "sim/sim_process.h"
#include "support/eventually.h"
#include "support/fake_usb_serial_ports.h"
#include "support/recording_message_area.h"
#include "support/serial_relay.h"
#include "support/temporary_documents.h"
#include "ui/connection/direct_connection_popup.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench {
namespace {

// Collects the item texts in display order. Comparing the whole list catches an extra, missing or
// reordered entry, and an empty box gives an empty list.
QStringList boxItems(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    return items;
}

// The reader sits behind an adapter that the default list leaves out. The test first checks what
// the box offers with and without all ports, then connects by path while that port is not listed.
TEST(TypedSerialPort, APortOutsideTheMakersListIsShownOnRequestAndReachedByItsPath) {
    TAGBENCH_REQUIRE_FAKE_SERIAL_PORTS();
    // Later calls use the position in this list, not the number inside each entry: 0 is the
    // generic adapter, 1 the Kestrel FL and 2 the port without any names.
    test::FakeUsbSerialPorts ports({
        {2, QStringLiteral("Generic Adapters"), QStringLiteral("USB-Serial")},
        {5, QStringLiteral("Orvanto"), QStringLiteral("Kestrel FL")},
        {8, QStringLiteral(""), QStringLiteral("")},
    });
    ASSERT_TRUE(ports.error().isEmpty()) << ports.error().toStdString();
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--serial", "--model", "KESTREL_FL"}));
    ASSERT_TRUE(sim.firstLine().startsWith("Serial port /dev/")) << sim.firstLine().constData();
    // Cuts off the 12 characters of "Serial port ", so "Serial port /dev/pts/5" leaves
    // "/dev/pts/5". The prefix was checked just above, as mid() would otherwise cut into some
    // other text.
    const test::RawTerminal simEnd(sim.firstLine().mid(QByteArray("Serial port ").size()));
    ASSERT_GE(simEnd.fd(), 0) << std::strerror(errno);
    // The generic adapter carries the reader.
    const test::ByteRelay relay(ports.masterFd(0), simEnd.fd());

    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    test::RecordingMessageArea messages{*registry.snackBarProvider()};
    services::ReaderDeviceConnector& connector = *registry.connectionProvider();
    QWidget window;
    auto* popup = new ui::DirectConnectionPopup(connector, *registry.serialPortListProvider(),
                                                *registry.networkDeviceProvider(), 10001,
                                                device::Baudrate::b115200);
    QCoro::Task<int> result = ui::showScaffoldDialog(&window, popup);
    ASSERT_TRUE(::tagbench::test::eventually([popup] { return popup->isVisible(); }));
    QTest::mouseClick(popup->serialOption(), Qt::LeftButton);
    ASSERT_TRUE(::tagbench::test::eventually([&] { return popup->actionButton()->isEnabled(); }));

    // An entry is the product name followed by the device path in brackets.
    const QString maker = QStringLiteral("Kestrel FL (%1)").arg(ports.portName(1));
    EXPECT_EQ(boxItems(popup->serialPortBox()), QStringList{maker});
    EXPECT_FALSE(popup->showAllPortsBox()->isChecked());
    QTest::keyClick(popup->showAllPortsBox(), Qt::Key_Space);
    const QStringList all = boxItems(popup->serialPortBox());
    ASSERT_EQ(all.size(), 3) << all.join(',').toStdString();
    // Only the first place is fixed: the maker's port stays on top, and the other two may come in
    // either order.
    EXPECT_EQ(all.first(), maker);
    EXPECT_TRUE(all.contains(QStringLiteral("USB-Serial (%1)").arg(ports.portName(0))));
    // Without a product name the label is just the bracketed path, with the separating space left
    // in front.
    EXPECT_TRUE(all.contains(QStringLiteral(" (%1)").arg(ports.portName(2))));
    // Unticking narrows the list again, so the path typed next belongs to a port that the box does
    // not offer.
    QTest::keyClick(popup->showAllPortsBox(), Qt::Key_Space);
    EXPECT_EQ(boxItems(popup->serialPortBox()), QStringList{maker});

    QLineEdit* path = popup->serialPortBox()->lineEdit();
    path->clear();
    QTest::keyClicks(path, ports.portName(0));
    QTest::mouseClick(popup->actionButton(), Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(result), QDialog::Accepted);
    ASSERT_TRUE(connector.connectionSettings().has_value());
    EXPECT_EQ(connector.connectionSettings()->serialPort, ports.portName(0));
    ASSERT_TRUE(::tagbench::test::becomes([&] { return connector.connectionState(); },
                                          services::DeviceConnectionState::connected, 10000))
        << messages.errorTexts().join(QStringLiteral(" | ")).toStdString();
    // The fake adapter calls itself "USB-Serial", so this name can only have come from the
    // simulator through the relay, which shows that data really passed over the line.
    EXPECT_EQ(registry.deviceInfoProvider()->deviceInfo().hardwareName,
              QStringLiteral("KESTREL_FL"));
    // Closes the connection while the relay and the simulator are still there to carry it.
    QCoro::waitFor(connector.disconnect());
}

}  // namespace
}  // namespace tagbench
