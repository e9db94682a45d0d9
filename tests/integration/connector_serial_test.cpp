// The reader connector end to end over a real serial port: a fake USB serial port whose far end
// is wired to the reader simulator's pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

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
#include "support/temporary_documents.h"

namespace tagbench {
namespace {

using State = DeviceConnectionState;

// Copies bytes both ways between two file descriptors until destroyed.
class ByteRelay {
public:
    ByteRelay(int a, int b) : m_stop(eventfd(0, EFD_CLOEXEC)), m_thread([=, this] { run(a, b); }) {}
    ~ByteRelay() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_stop, &one, sizeof one);
        m_thread.join();
        close(m_stop);
    }
    ByteRelay(const ByteRelay&) = delete;
    ByteRelay& operator=(const ByteRelay&) = delete;

private:
    void run(int a, int b) const {
        for (;;) {
            pollfd fds[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (poll(fds, 3, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[2].revents) {
                return;
            }
            if ((fds[0].revents & POLLIN) && !copy(a, b)) {
                return;
            }
            if ((fds[1].revents & POLLIN) && !copy(b, a)) {
                return;
            }
        }
    }
    static bool copy(int from, int to) {
        char chunk[4096];
        const ssize_t count = read(from, chunk, sizeof chunk);
        if (count <= 0) {
            return count < 0 && (errno == EAGAIN || errno == EINTR);
        }
        for (ssize_t done = 0; done < count;) {
            const ssize_t n = write(to, chunk + done, static_cast<size_t>(count - done));
            if (n < 0 && errno != EINTR) {
                return false;
            }
            done += n > 0 ? n : 0;
        }
        return true;
    }

    int m_stop;
    std::thread m_thread;
};

// The simulator's end of its pseudo-terminal, opened raw.
class RawTerminal {
public:
    explicit RawTerminal(const QByteArray& path)
        : m_fd(open(path.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (m_fd >= 0) {
            termios mode{};
            tcgetattr(m_fd, &mode);
            cfmakeraw(&mode);
            tcsetattr(m_fd, TCSANOW, &mode);
        }
    }
    ~RawTerminal() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

TEST(ConnectorSerial, ConnectsOverASerialPortAndAgainAfterDisconnecting) {
    TAGBENCH_REQUIRE_FAKE_SERIAL_PORTS();
    test::FakeUsbSerialPorts ports({{5, QStringLiteral("Orvanto"), QStringLiteral("Kestrel FL")}});
    ASSERT_TRUE(ports.error().isEmpty()) << ports.error().toStdString();
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--serial", "--model", "KESTREL_FL"}));
    ASSERT_TRUE(sim.firstLine().startsWith("Serial port /dev/")) << sim.firstLine().constData();
    const RawTerminal simEnd(sim.firstLine().mid(QByteArray("Serial port ").size()));
    ASSERT_GE(simEnd.fd(), 0) << std::strerror(errno);
    const ByteRelay relay(ports.masterFd(0), simEnd.fd());

    test::TemporaryDocuments documents;
    ApplicationDirectoryNotifier directory;
    directory.setApplicationTitle();
    SnackBarStateNotifier snackBar;
    DeviceInfoNotifier deviceInfo;
    test::RecordingMessageArea messages{snackBar};
    ReaderDeviceConnector connector(
        ReaderDeviceConnector::Services{&snackBar, &directory, &deviceInfo, nullptr});
    QCoro::waitFor(connector.setConnectionSettings(
        {ConnectionType::serial, std::nullopt, std::nullopt, ports.portName(0), 115200}, false));

    QCoro::waitFor(connector.connect());

    const QString errors = messages.errorTexts().join(QStringLiteral(" | "));
    ASSERT_EQ(connector.connectionState(), State::connected) << errors.toStdString();
    auto* reader = dynamic_cast<ReaderKestrelFL*>(connector.reader().get());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(deviceInfo.deviceInfo().hardwareName, QStringLiteral("KESTREL_FL"));
    auto* link = qobject_cast<SerialInterface*>(connector.transport());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->settings(), SerialSettings(ports.portName(0), 115200));
    EXPECT_EQ(QCoro::waitFor(reader->getOutputPower()), (QList<int>{30, 30}));

    QCoro::waitFor(connector.disconnect());

    EXPECT_EQ(connector.connectionState(), State::disconnected);
    EXPECT_FALSE(deviceInfo.deviceInfo().hardwareName.has_value());
    auto* fresh = qobject_cast<SerialInterface*>(connector.transport());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, link);
    EXPECT_FALSE(fresh->isConnected());
    EXPECT_EQ(fresh->settings(), link->settings());

    QCoro::waitFor(connector.connect());

    ASSERT_EQ(connector.connectionState(), State::connected)
        << messages.errorTexts().join(QStringLiteral(" | ")).toStdString();
    auto* again = dynamic_cast<ReaderKestrelFL*>(connector.reader().get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(QCoro::waitFor(again->getOutputPower()), (QList<int>{30, 30}));
    EXPECT_TRUE(messages.errorTexts().isEmpty());
    QCoro::waitFor(connector.disconnect());
}

}  // namespace
}  // namespace tagbench
