/*
 * Drives the serial transport against fake USB serial ports: opening and configuring the line,
 * carrying bytes, closing it and reporting failures. The fixture creates a fake port before each
 * of its tests; the transport opens that port by name while the test plays the device through the
 * same fixture object. Received bytes and receive errors come as signals, so a test has to let the
 * Qt event loop run before it looks at what was collected. Errors of a connect go to a callback
 * that appends to a log. The tests outside the fixture cover paths that name no device and the
 * listing of the fake ports by libserialport.
 */
#include <gtest/gtest.h>
#include <termios.h>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <cerrno>

#include <libserialport.h>

#include "device/comm/serial_interface.h"
#include "support/fake_usb_serial_ports.h"

namespace tagbench {
namespace {

using test::FakeUsbPortInfo;
using test::FakeUsbSerialPorts;

constexpr int waitMs = 3000;

// Since 7 is odd, b * 7 modulo 256 takes each of the 256 values once per round, in a scattered
// order: 0, 7, 14 and so on, with b = 37 giving 259, which is 3. The round number shifts the
// pattern, so neighbouring rounds differ and a lost or swapped block shows in the comparison.
QByteArray everyByteValue(int rounds) {
    QByteArray bytes;
    for (int r = 0; r < rounds; ++r) {
        for (int b = 0; b < 256; ++b) {
            bytes.append(static_cast<char>((b * 7 + r) & 0xFF));
        }
    }
    return bytes;
}

struct ErrorLog {
    QList<device::CommError> errors;
    // The callback captures this, so the log has to stay in place for as long as the transport may
    // call it.
    device::ErrorCallback handler() {
        return [this](const device::CommError& e) { errors << e; };
    }
};

// One fake reader on /dev/ttyUSB<number>.
class SerialInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAGBENCH_REQUIRE_FAKE_SERIAL_PORTS();
        m_ports = std::make_unique<FakeUsbSerialPorts>(
            QList<FakeUsbPortInfo>{{5, QStringLiteral("Orvanto GmbH"), QStringLiteral("Reader")}});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its port.
        ASSERT_TRUE(m_ports->error().isEmpty()) << m_ports->error().toStdString();
    }

    // The line settings as the terminal holds them (the device's end shares them).
    termios lineSettings() const {
        // Zeroed first, because the EXPECTs below do not stop: after a failed open the caller
        // compares against zeros and not against random memory.
        termios settings{};
        QFile tty(m_ports->portName(0));
        EXPECT_TRUE(tty.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        EXPECT_EQ(tcgetattr(tty.handle(), &settings), 0);
        return settings;
    }

    std::unique_ptr<FakeUsbSerialPorts> m_ports;
};

TEST_F(SerialInterfaceTest, OpensConfiguresAndCarriesEveryByteValueBothWays) {
    device::SerialInterface transport(device::SerialSettings(m_ports->portName(0), 115200));
    QByteArray received;
    QObject::connect(&transport, &device::CommInterface::bytesReceived,
                     [&](const QByteArray& chunk) { received += chunk; });
    ErrorLog log;
    EXPECT_FALSE(transport.isConnected());
    ASSERT_TRUE(QCoro::waitFor(transport.connect(log.handler())));
    EXPECT_TRUE(transport.isConnected());
    EXPECT_TRUE(log.errors.isEmpty());

    const termios line = lineSettings();
    EXPECT_EQ(cfgetospeed(&line), speed_t(B115200));
    EXPECT_EQ(cfgetispeed(&line), speed_t(B115200));
    // CSIZE is a mask over several bits, so the masked value is compared with CS8 as a whole.
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(line.c_cflag & CSTOPB, tcflag_t(0));
    EXPECT_EQ(line.c_cflag & CRTSCTS, tcflag_t(0));
    // With software flow control on, the terminal would take the bytes 0x11 and 0x13 out of the
    // stream. Both occur in the data sent below.
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), tcflag_t(0));

    // 16 rounds make 4096 bytes. They may come in chunks of any size, so the test waits for the
    // total and compares the whole.
    const QByteArray fromReader = everyByteValue(16);
    ASSERT_TRUE(m_ports->sendFromDevice(0, fromReader));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= fromReader.size(); }, waitMs));
    EXPECT_EQ(received, fromReader);

    // The zero byte is added as a char, because a literal converted to QByteArray ends at its
    // first zero. The command is 7 + 1 + 256 = 264 bytes long.
    const QByteArray command = QByteArray("AT+INV\r") + '\0' + everyByteValue(1);
    EXPECT_TRUE(transport.write(command));
    EXPECT_EQ(m_ports->receiveAtDevice(0, command.size(), waitMs), command);
}

TEST_F(SerialInterfaceTest, ConnectWhileOpenNeitherReopensNorReconfigures) {
    device::SerialInterface transport(device::SerialSettings(m_ports->portName(0), 115200));
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    {
        // Someone else changes the line; a second connect must leave it as it is.
        QFile tty(m_ports->portName(0));
        ASSERT_TRUE(tty.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        termios settings{};
        ASSERT_EQ(tcgetattr(tty.handle(), &settings), 0);
        // The speed serves as the marker: the transport asked for 115200, so a second connect that
        // reopened or configured the port again would replace the 9600 set here.
        cfsetspeed(&settings, B9600);
        ASSERT_EQ(tcsetattr(tty.handle(), TCSANOW, &settings), 0);
    }
    ErrorLog log;
    EXPECT_TRUE(QCoro::waitFor(transport.connect(log.handler())));
    EXPECT_TRUE(log.errors.isEmpty());
    const termios line = lineSettings();
    EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));
}

TEST_F(SerialInterfaceTest, WritesFailOnAClosedPortAndForAnEmptyBuffer) {
    device::SerialInterface transport(device::SerialSettings(m_ports->portName(0), 115200));
    EXPECT_FALSE(transport.write("AT\r"));
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    // An empty buffer counts as a failed write here, even on an open port; the TCP transport
    // answers true for the same call.
    EXPECT_FALSE(transport.write(QByteArray()));
    EXPECT_TRUE(transport.write("AT\r"));
    EXPECT_EQ(m_ports->receiveAtDevice(0, 3, waitMs), QByteArray("AT\r"));
}

TEST_F(SerialInterfaceTest, DisconnectTakesASecondStopsReceivingAndAllowsReconnecting) {
    device::SerialInterface transport(device::SerialSettings(m_ports->portName(0), 115200));
    QByteArray received;
    QObject::connect(&transport, &device::CommInterface::bytesReceived,
                     [&](const QByteArray& chunk) { received += chunk; });
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));

    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(transport.disconnect());
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_FALSE(transport.isConnected());
    EXPECT_FALSE(transport.write("AT\r"));

    ASSERT_TRUE(m_ports->sendFromDevice(0, "+HBT\r\n"));
    // Gives the event loop 50 ms in which a stray bytesReceived could still be delivered.
    QTest::qWait(50);
    EXPECT_TRUE(received.isEmpty());

    // A new connect opens a fresh port; what the device sent meanwhile was flushed.
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    ASSERT_TRUE(m_ports->sendFromDevice(0, "OK\r\n"));
    // Had the earlier "+HBT\r\n" been kept, it would stand in front of "OK\r\n": the wait would
    // end just the same, but the comparison after it would fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 4; }, waitMs));
    EXPECT_EQ(received, QByteArray("OK\r\n"));
}

TEST_F(SerialInterfaceTest, AFailedConnectReportsTheSystemErrorAndLeavesThePortClosed) {
    // Listed by the system, but its device node is gone (unplugged between listing and opening).
    ASSERT_TRUE(QFile::remove(m_ports->portName(0)));
    device::SerialInterface transport(device::SerialSettings(m_ports->portName(0), 115200));
    ErrorLog log;
    EXPECT_FALSE(QCoro::waitFor(transport.connect(log.handler())));
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors.first().fromSerialPort);
    EXPECT_EQ(log.errors.first().osErrorCode, ENOENT);
    EXPECT_FALSE(log.errors.first().message.isEmpty());
    EXPECT_FALSE(transport.isConnected());
    EXPECT_FALSE(transport.write("AT\r"));

    // Even a port that never opened takes its full second to disconnect.
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(transport.disconnect());
    EXPECT_GE(clock.elapsed(), 1000);
}

TEST_F(SerialInterfaceTest, APortThatDoesNotExistFailsWithOneError) {
    device::SerialInterface transport(
        device::SerialSettings(QStringLiteral("/dev/ttyUSB77"), 115200));
    ErrorLog log;
    EXPECT_FALSE(QCoro::waitFor(transport.connect(log.handler())));
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors.first().fromSerialPort);
    EXPECT_TRUE(log.errors.first().message.contains(QStringLiteral("/dev/ttyUSB77")));
    EXPECT_FALSE(transport.isConnected());
}

// A typed path that names no device says so in the one error, before the library is asked.
TEST(SerialInterfacePath, APathThatIsNoCharacterDeviceFailsWithItsReason) {
    struct Case {
        QString path;
        QString message;
        int osErrorCode;
    };
    // The root path exists but is a directory, so no system call has failed and the expected code
    // is 0, while a path that does not exist gives ENOENT.
    const QList<Case> cases = {
        {"/dev/ttyNOWHERE9", "No serial port at /dev/ttyNOWHERE9: the path does not exist", ENOENT},
        {"/", "No serial port at /: not a character device", 0},
        {"", "No serial port at : the path does not exist", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        device::SerialInterface transport(device::SerialSettings(c.path, 115200));
        ErrorLog log;
        EXPECT_FALSE(QCoro::waitFor(transport.connect(log.handler())));
        ASSERT_EQ(log.errors.size(), 1);
        EXPECT_EQ(log.errors.first().message, c.message);
        EXPECT_EQ(log.errors.first().osErrorCode, c.osErrorCode);
        EXPECT_TRUE(log.errors.first().fromSerialPort);
        EXPECT_TRUE(log.errors.first().badPath);
        EXPECT_FALSE(transport.isConnected());
    }
}

TEST_F(SerialInterfaceTest, AnUnpluggedDeviceIsReportedOnceOnTheReceiveSide) {
    device::SerialInterface transport(device::SerialSettings(m_ports->portName(0), 115200));
    QSignalSpy failures(&transport, &device::CommInterface::receiveError);
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    m_ports->hangUp(0);
    ASSERT_TRUE(failures.wait(waitMs));
    QTest::qWait(100);  // a worker that kept polling a dead line would report again and again
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().first().value<device::CommError>().fromSerialPort);

    ::testing::internal::CaptureStdout();
    // The failed write prints its reason to standard output, which is captured around this one
    // call. The rfind with position 0 can match only at the start, so it tests for a prefix.
    EXPECT_FALSE(transport.write("AT\r"));
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.rfind("Cannot write to Serial Port:\n", 0), 0u) << console;
}

TEST(FakeUsbSerialPortsTest, PortsAreListedWithTheirUsbTexts) {
    TAGBENCH_REQUIRE_FAKE_SERIAL_PORTS();
    FakeUsbSerialPorts ports({{3, QStringLiteral("Orvanto GmbH"), QStringLiteral("Kestrel LR")},
                              {4, QStringLiteral("FTDI"), QStringLiteral("FT232R USB UART")}});
    ASSERT_TRUE(ports.error().isEmpty()) << ports.error().toStdString();

    sp_port** list = nullptr;
    ASSERT_EQ(sp_list_ports(&list), SP_OK);
    QMap<QString, QPair<QString, QString>> found;
    for (sp_port** port = list; *port != nullptr; ++port) {
        // Either text may be null, and both belong to the port, so they are copied into QStrings
        // before the list is freed.
        const char* manufacturer = sp_get_port_usb_manufacturer(*port);
        const char* product = sp_get_port_usb_product(*port);
        found.insert(QString::fromUtf8(sp_get_port_name(*port)),
                     {QString::fromUtf8(manufacturer ? manufacturer : ""),
                      QString::fromUtf8(product ? product : "")});
    }
    sp_free_port_list(list);
    EXPECT_EQ(found.value(QStringLiteral("/dev/ttyUSB3")),
              qMakePair(QStringLiteral("Orvanto GmbH"), QStringLiteral("Kestrel LR")));
    EXPECT_EQ(found.value(QStringLiteral("/dev/ttyUSB4")),
              qMakePair(QStringLiteral("FTDI"), QStringLiteral("FT232R USB UART")));
    // Exactly two: real ports of the machine must not show up beside the fake ones.
    EXPECT_EQ(found.size(), 2);
}

}  // namespace
}  // namespace tagbench
