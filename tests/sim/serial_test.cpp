// The pseudo-terminal endpoint.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

#include "sim_process.h"

using namespace tagbench::simtest;

namespace {

// The client's end of the pseudo-terminal, opened the way a serial port is.
class PortClient {
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process. A failed open leaves -1 here, which isOpen() reports while errno still tells the
    // reason.
    explicit PortClient(const QByteArray& path)
        : m_fd(::open(path.constData(), O_RDWR | O_NOCTTY)) {}
    ~PortClient() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    bool isOpen() const { return m_fd >= 0; }

    // Collects lines up to the final "OK" or "ERROR". A time-out only shortens the list, so
    // callers index it with value(), which gives an empty array for a line that is missing.
    QList<QByteArray> command(const QByteArray& line) {
        const QByteArray bytes = line + '\r';
        EXPECT_EQ(::write(m_fd, bytes.constData(), bytes.size()), bytes.size());
        QList<QByteArray> lines;
        while (const auto next = nextLine()) {
            lines.append(*next);
            if (*next == "OK" || *next == "ERROR") {
                break;
            }
        }
        return lines;
    }

private:
    std::optional<QByteArray> nextLine() {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // Looks in the buffer before polling, since one read can bring several lines: the rest
            // waits in m_buffer for the next call.
            const qsizetype end = m_buffer.indexOf("\r\n");
            if (end >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 2);
                return line;
            }
            pollfd watch{m_fd, POLLIN, 0};
            // Recomputed on each pass, so bytes that trickle in cannot stretch the wait for a line
            // beyond kWaitMs.
            const int left = kWaitMs - static_cast<int>(clock.elapsed());
            if (left <= 0 || ::poll(&watch, 1, left) <= 0) {
                return std::nullopt;
            }
            char chunk[512];
            const ssize_t count = ::read(m_fd, chunk, sizeof chunk);
            if (count <= 0) {
                return std::nullopt;
            }
            m_buffer.append(chunk, count);
        }
    }

    int m_fd;
    QByteArray m_buffer;
};

TEST(SerialPort, ServesThePseudoTerminalAndStartsFreshOnReopen) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--serial", "--model", "KESTREL_FL"}));
    ASSERT_TRUE(sim.firstLine().startsWith("Serial port /dev/")) << sim.firstLine().constData();
    const QByteArray path = sim.firstLine().mid(QByteArray("Serial port ").size());
    {
        // Lives only in this block: its destructor closes the descriptor, and that makes the
        // simulator print the line awaited below.
        PortClient port(path);
        ASSERT_TRUE(port.isOpen()) << std::strerror(errno);
        EXPECT_EQ(port.command("ATI").value(1), "+HW: KESTREL_FL 0201");
        EXPECT_EQ(port.command("AT+PWR=7,7"), QList<QByteArray>{"OK"});
        EXPECT_EQ(port.command("AT+PWR?").value(0), "+PWR: 7,7");
    }
    // Once the reader has seen the port closed, a new opening is a new reader, as after a power
    // cycle.
    QByteArray line = sim.readStdoutLine();
    if (line.startsWith("Simulating")) {
        line = sim.readStdoutLine();
    }
    // Reopening before this line could reach the simulator while it still serves the old client,
    // with the power at 7,7.
    ASSERT_EQ(line, "Serial port closed by the client");
    PortClient again(path);
    ASSERT_TRUE(again.isOpen());
    EXPECT_EQ(again.command("AT+PWR?").value(0), "+PWR: 30,30");
}

}  // namespace
