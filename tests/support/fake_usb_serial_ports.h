#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace tagbench::test {

// One fake USB serial port: /dev/ttyUSB<number> with the USB descriptor texts a serial library
// reads from /sys/class/tty.
struct FakeUsbPortInfo {
    int number = 0;
    QString manufacturer{};
    QString product{};
    QString serialNumber{};
};

// Real serial ports for tests, made of pseudo-terminals: each /dev/ttyUSB<N> is the terminal side
// of a pty, listed in a crafted /sys/class/tty as a USB device, while the test plays the device
// on the pty's master side.
//
// A program that links this fixture is prepared before main (while it still has one thread):
// it restarts itself with a preloaded shim that answers the modem-control ioctls a pty lacks,
// then moves into a private mount namespace, where it mounts a tmpfs over /dev (holding links
// to the real device nodes) and a directory over /sys/class/tty. Nothing outside the test
// process sees any of it. This needs root; without it unavailableReason() says why.
class FakeUsbSerialPorts {
public:
    // Empty when fake ports can be made in this process, else why not.
    static QString unavailableReason();

    explicit FakeUsbSerialPorts(const QList<FakeUsbPortInfo>& infos);
    ~FakeUsbSerialPorts();
    FakeUsbSerialPorts(const FakeUsbSerialPorts&) = delete;
    FakeUsbSerialPorts& operator=(const FakeUsbSerialPorts&) = delete;

    // Empty when every port was made, else what failed.
    const QString& error() const { return m_error; }
    int count() const { return static_cast<int>(m_ports.size()); }
    // "/dev/ttyUSB<N>", as a serial library lists it.
    QString portName(int index) const;
    // The device's end of the line.
    int masterFd(int index) const;

    // Sends bytes as the device would.
    bool sendFromDevice(int index, const QByteArray& bytes);
    // Unplugs the device: the line hangs up for whoever has the port open.
    void hangUp(int index);
    // What the device has received: reads until at least `size` bytes arrived or the time is up.
    QByteArray receiveAtDevice(int index, qsizetype size, int timeoutMs);

private:
    struct Port {
        int number = 0;
        int master = -1;
        int slave = -1;  // held open so the line stays up between the program's opens
        QString usbDeviceDir;
    };

    QString m_error;
    QList<Port> m_ports;
};

}  // namespace tagbench::test

// Skips the current test when fake serial ports cannot be made here (no root, no namespaces).
#define TAGBENCH_REQUIRE_FAKE_SERIAL_PORTS()                                              \
    do {                                                                                  \
        const QString reason = ::tagbench::test::FakeUsbSerialPorts::unavailableReason(); \
        if (!reason.isEmpty()) {                                                          \
            GTEST_SKIP() << reason.toStdString();                                         \
        }                                                                                 \
    } while (false)
