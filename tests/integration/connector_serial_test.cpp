// The reader connector end to end over a real serial port: a fake USB serial port whose far end
// is wired to the reader simulator's pseudo-terminal.

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>

#include <qcoro/qcorotask.h>

#include "device/comm/serial_interface.h"
#include "reader/models/reader_models.h"
#include "services/connection/device_info_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/application_directory_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "sim/sim_process.h"
#include "support/fake_usb_serial_ports.h"
#include "support/recording_message_area.h"
#include "support/serial_relay.h"
#include "support/temporary_documents.h"

namespace tagbench {
namespace {

using State = services::DeviceConnectionState;

// Connects, disconnects and connects again through the name of a serial port. Bytes travel from
// the connector's port to the master side of the fake port, through ByteRelay to the simulator's
// terminal, and back the same way. The simulator gives its terminal's path on its first output
// line, so it must be running before the relay can be built. The second connect is made without
// new settings, which shows that the connector keeps them.
TEST(ConnectorSerial, ConnectsOverASerialPortAndAgainAfterDisconnecting) {
    TAGBENCH_REQUIRE_FAKE_SERIAL_PORTS();
    test::FakeUsbSerialPorts ports({{5, QStringLiteral("Orvanto"), QStringLiteral("Kestrel FL")}});
    ASSERT_TRUE(ports.error().isEmpty()) << ports.error().toStdString();
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--serial", "--model", "KESTREL_FL"}));
    ASSERT_TRUE(sim.firstLine().startsWith("Serial port /dev/")) << sim.firstLine().constData();
    // Cuts off the 12-character prefix, so "Serial port /dev/pts/3" leaves "/dev/pts/3". The check
    // above makes sure the prefix is there.
    const test::RawTerminal simEnd(sim.firstLine().mid(QByteArray("Serial port ").size()));
    // Descriptor 0 is valid, so only a negative one means that opening failed.
    ASSERT_GE(simEnd.fd(), 0) << std::strerror(errno);
    // Declared after ports and simEnd, so it is destroyed before the objects whose descriptors it
    // uses.
    const test::ByteRelay relay(ports.masterFd(0), simEnd.fd());

    test::TemporaryDocuments documents;
    services::ApplicationDirectoryNotifier directory;
    directory.setApplicationTitle();
    services::SnackBarStateNotifier snackBar;
    services::DeviceInfoNotifier deviceInfo;
    test::RecordingMessageArea messages{snackBar};
    services::ReaderDeviceConnector connector(
        services::ReaderDeviceConnector::Services{&snackBar, &directory, &deviceInfo, nullptr});
    // Host and TCP port stay empty for a serial link; the port name and baud rate come back in the
    // settings check below.
    QCoro::waitFor(connector.setConnectionSettings(
        {device::ConnectionType::serial, std::nullopt, std::nullopt, ports.portName(0), 115200},
        false));

    QCoro::waitFor(connector.connect());

    const QString errors = messages.errorTexts().join(QStringLiteral(" | "));
    ASSERT_EQ(connector.connectionState(), State::connected) << errors.toStdString();
    auto* reader = dynamic_cast<reader::ReaderKestrelFL*>(connector.reader().get());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(deviceInfo.deviceInfo().hardwareName, QStringLiteral("KESTREL_FL"));
    auto* link = qobject_cast<device::SerialInterface*>(connector.transport());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->settings(), device::SerialSettings(ports.portName(0), 115200));
    // Shows that the link still carries commands once identification is over.
    EXPECT_EQ(QCoro::waitFor(reader->getOutputPower()), (QList<int>{30, 30}));

    QCoro::waitFor(connector.disconnect());

    EXPECT_EQ(connector.connectionState(), State::disconnected);
    EXPECT_FALSE(deviceInfo.deviceInfo().hardwareName.has_value());
    // Disconnecting puts a new, closed transport in place of the old one, ready for the next
    // connect.
    auto* fresh = qobject_cast<device::SerialInterface*>(connector.transport());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, link);
    EXPECT_FALSE(fresh->isConnected());
    EXPECT_EQ(fresh->settings(), link->settings());

    QCoro::waitFor(connector.connect());

    ASSERT_EQ(connector.connectionState(), State::connected)
        << messages.errorTexts().join(QStringLiteral(" | ")).toStdString();
    auto* again = dynamic_cast<reader::ReaderKestrelFL*>(connector.reader().get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(QCoro::waitFor(again->getOutputPower()), (QList<int>{30, 30}));
    // Covers both connections, since the recorder is not cleared in between.
    EXPECT_TRUE(messages.errorTexts().isEmpty());
    QCoro::waitFor(connector.disconnect());
}

}  // namespace
}  // namespace tagbench
