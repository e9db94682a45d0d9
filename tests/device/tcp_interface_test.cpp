#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "device/comm/tcp_interface.h"

namespace tagbench {
namespace {

constexpr int waitMs = 3000;

// The reader's side of the link: a server on 127.0.0.1 that hands over each accepted socket.
class LoopbackPeer {
public:
    // No port is given, so the system picks a free one, and settings() reads the number back from
    // the server.
    LoopbackPeer() { EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost)); }

    device::TcpSettings settings() const {
        return device::TcpSettings(QStringLiteral("127.0.0.1"), m_server.serverPort());
    }
    // The connection may already have been queued while the transport's connect ran the event
    // loop, so that is looked at before waiting. The returned socket is a child of the server: it
    // goes away with this peer and the caller must not delete it. Null means that nobody connected
    // within the time limit.
    QTcpSocket* accept() {
        if (!m_server.hasPendingConnections() &&
            !QTest::qWaitFor([this] { return m_server.hasPendingConnections(); }, waitMs)) {
            return nullptr;
        }
        return m_server.nextPendingConnection();
    }
    bool hasPendingConnections() const { return m_server.hasPendingConnections(); }

private:
    QTcpServer m_server;
};

// Every error a handler receives, by handler.
struct ErrorLog {
    QStringList onError;
    QStringList onSocketException;
    // The two handlers write to separate lists, so a test can tell which of them was called. Both
    // capture this, so the log must outlive the connection that may call them.
    device::ErrorCallback errorHandler() {
        return [this](const device::CommError& e) { onError << e.message; };
    }
    device::ErrorCallback socketHandler() {
        return [this](const device::CommError& e) { onSocketException << e.message; };
    }
    int total() const { return onError.size() + onSocketException.size(); }
};

// Each round holds all 256 values and starts one higher than the round before: 0, 1, 2, then 1, 2,
// 3. Blocks of 256 bytes that are lost or swapped therefore show, as long as they are not a
// multiple of 256 rounds apart.
QByteArray everyByteValue(int rounds) {
    QByteArray bytes;
    for (int r = 0; r < rounds; ++r) {
        for (int b = 0; b < 256; ++b) {
            bytes.append(static_cast<char>((b + r) & 0xFF));
        }
    }
    return bytes;
}

TEST(TcpInterfaceTest, AFloodIsHandedOverInSlicesSoThatNothingElseWaitsBehindIt) {
    LoopbackPeer peer;
    device::TcpInterface transport(peer.settings());
    QByteArray received;
    std::vector<qsizetype> chunks;
    QObject::connect(&transport, &device::CommInterface::bytesReceived,
                     [&](const QByteArray& chunk) {
                         received += chunk;
                         chunks.push_back(chunk.size());
                     });
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    QTcpSocket* reader = peer.accept();
    ASSERT_NE(reader, nullptr);

    // Megabytes waiting in the kernel before the transport reads at all.
    const QByteArray sent = everyByteValue(8 * 1024);
    reader->write(sent);
    // This waits on the reader's socket alone, without running the event loop the transport
    // depends on. If the kernel takes no more, the wait times out, and the rest goes out during
    // the qWaitFor below.
    while (reader->bytesToWrite() > 0 && reader->waitForBytesWritten(waitMs)) {
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= sent.size(); }, waitMs));
    EXPECT_EQ(received, sent);
    // 8192 rounds of 256 bytes are 2,097,152 bytes. In slices of at most 65,536 that makes at
    // least 32 chunks, which the next check asks for.
    EXPECT_LE(*std::max_element(chunks.begin(), chunks.end()), 64 * 1024);
    EXPECT_GE(chunks.size(), std::size_t(sent.size() / (64 * 1024)));
}

TEST(TcpInterfaceTest, BytesPassUnchangedAndInOrderBothWays) {
    LoopbackPeer peer;
    device::TcpInterface transport(peer.settings());
    QByteArray received;
    QObject::connect(&transport, &device::CommInterface::bytesReceived,
                     [&](const QByteArray& chunk) { received += chunk; });
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    EXPECT_TRUE(transport.isConnected());
    QTcpSocket* reader = peer.accept();
    ASSERT_NE(reader, nullptr);

    const QByteArray sent = everyByteValue(64);
    // 64 rounds are 16,384 bytes, so there are 17 writes and the last carries 384. The writes do
    // not line up with the rounds, and the transport may join or split them, so only the joined
    // bytes are compared.
    for (qsizetype at = 0; at < sent.size(); at += 1000) {
        reader->write(sent.mid(at, 1000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= sent.size(); }, waitMs));
    EXPECT_EQ(received, sent);

    const QByteArray command = QByteArray("AT+INV\r") + '\0' + everyByteValue(1);
    EXPECT_TRUE(transport.write(command));
    // An empty write succeeds and must add nothing to the stream, which the comparison at the
    // reader's end proves.
    EXPECT_TRUE(transport.write(QByteArray()));
    QByteArray atReader;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            atReader += reader->readAll();
            return atReader.size() >= command.size();
        },
        waitMs));
    EXPECT_EQ(atReader, command);
}

TEST(TcpInterfaceTest, ConnectWhileConnectedKeepsTheOneConnection) {
    LoopbackPeer peer;
    device::TcpInterface transport(peer.settings());
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    ASSERT_NE(peer.accept(), nullptr);
    EXPECT_TRUE(QCoro::waitFor(transport.connect()));
    QTest::qWait(20);  // a second connection, if one were made, would be pending by now
    EXPECT_FALSE(peer.hasPendingConnections());
}

TEST(TcpInterfaceTest, WriteWithoutASocketIsFalse) {
    LoopbackPeer peer;
    device::TcpInterface transport(peer.settings());
    EXPECT_FALSE(transport.isConnected());
    EXPECT_FALSE(transport.write("AT\r"));

    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    QCoro::waitFor(transport.disconnect());
    EXPECT_FALSE(transport.isConnected());
    EXPECT_FALSE(transport.write("AT\r"));
    QCoro::waitFor(transport.disconnect());  // a second close is harmless
}

TEST(TcpInterfaceTest, ConnectToAClosedPortFailsWithOneError) {
    // The probe listens just long enough to learn a free port number. It closes at the end of the
    // block, so a connect to that number is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    device::TcpInterface transport(device::TcpSettings(QStringLiteral("127.0.0.1"), closedPort));
    ErrorLog log;
    transport.setOnSocketException(log.socketHandler());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(QCoro::waitFor(transport.connect(log.errorHandler())));
    // Half of the one second after which an unanswered connect gives up, so a refusal that was
    // merely waited out would fail here.
    EXPECT_LT(clock.elapsed(), 500);  // a refusal needs no time-out
    QTest::qWait(20);
    EXPECT_EQ(log.onError.size(), 1);
    // A failed connect is told to the callback given to connect, even though a socket handler is
    // set as well.
    EXPECT_TRUE(log.onSocketException.isEmpty());
    EXPECT_FALSE(transport.isConnected());
    EXPECT_FALSE(transport.write("AT\r"));
}

// A listener whose accept queue is full drops further connection attempts unanswered.
class SilentListener {
public:
    // The port in the zeroed address is 0, so bind picks a free one and getsockname reads it back.
    // If a call fails, m_port stays 0, which the test checks for. On Linux a backlog of 0 still
    // admits one connection, so two fillers are started to fill the queue, each waiting at most
    // 100 ms.
    SilentListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 2; ++i) {
            auto filler = std::make_unique<QTcpSocket>();
            filler->connectToHost(QHostAddress::LocalHost, m_port);
            filler->waitForConnected(100);
            m_fillers.push_back(std::move(filler));
        }
    }
    ~SilentListener() { ::close(m_fd); }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    // Kept open for the listener's whole life, because a queue place that came free would let the
    // connect under test succeed.
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
};

TEST(TcpInterfaceTest, ConnectGivesUpAfterOneSecondWhenNobodyAnswers) {
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    device::TcpInterface transport(device::TcpSettings(QStringLiteral("127.0.0.1"), silent.port()));
    ErrorLog log;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(QCoro::waitFor(transport.connect(log.errorHandler())));
    const qint64 elapsed = clock.elapsed();
    // The lower limit allows for a timer that fires a little early, the upper one for a loaded
    // machine.
    EXPECT_GE(elapsed, 950);
    EXPECT_LT(elapsed, 2500);
    EXPECT_EQ(log.onError.size(), 1);
    EXPECT_FALSE(transport.isConnected());
}

// Which handler hears about a broken connection, depending on what was set when connecting.
struct HandlerCase {
    const char* name;
    bool socketHandlerBeforeConnect;
    bool socketHandlerAfterConnect;
    bool onErrorGiven;
    int expectedOnError;
    int expectedOnSocketException;
};

class TcpInterfaceHandlerTest : public ::testing::TestWithParam<HandlerCase> {};

// The handler is chosen when the connection is made. A socket handler set by then gets the error
// and the connect callback does not; one set later is ignored for this connection, and the connect
// callback is told instead.
TEST_P(TcpInterfaceHandlerTest, ASocketErrorReachesExactlyOneHandler) {
    const HandlerCase& c = GetParam();
    // Both ways of losing the peer run with the same expectations, each with a fresh peer,
    // transport and log.
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "peer resets" : "peer closes");
        LoopbackPeer peer;
        device::TcpInterface transport(peer.settings());
        ErrorLog log;
        if (c.socketHandlerBeforeConnect) {
            transport.setOnSocketException(log.socketHandler());
        }
        ASSERT_TRUE(QCoro::waitFor(
            transport.connect(c.onErrorGiven ? log.errorHandler() : device::ErrorCallback{})));
        if (c.socketHandlerAfterConnect) {
            transport.setOnSocketException(log.socketHandler());
        }
        QTcpSocket* reader = peer.accept();
        ASSERT_NE(reader, nullptr);
        // The linger option has to be set before the close, because it decides how that close is
        // carried out: on with a time of 0, the system sends a reset.
        if (reset) {
            reader->setSocketOption(QAbstractSocket::KeepAliveOption, 0);
            ::linger hard{1, 0};  // close with a reset instead of an orderly shutdown
            ::setsockopt(static_cast<int>(reader->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                         sizeof hard);
        }
        reader->close();
        const int expected = c.expectedOnError + c.expectedOnSocketException;
        // Where no handler is expected there is nothing to wait for, and the fixed pause below is
        // the whole observation time.
        if (expected > 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return log.total() >= expected; }, waitMs));
        }
        QTest::qWait(30);  // room for a wrong second report
        EXPECT_EQ(log.onError.size(), c.expectedOnError);
        EXPECT_EQ(log.onSocketException.size(), c.expectedOnSocketException);
        // The transport keeps its socket until told to disconnect.
        EXPECT_TRUE(transport.isConnected());
        QCoro::waitFor(transport.disconnect());
    }
}

// The values after the name are: socket handler set before the connect, set after it, connect
// callback given, then the expected calls of the callback and of the socket handler. The name
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Handlers, TcpInterfaceHandlerTest,
    ::testing::Values(HandlerCase{"SocketHandlerWins", true, false, true, 0, 1},
                      HandlerCase{"OnErrorWithoutSocketHandler", false, false, true, 1, 0},
                      HandlerCase{"SocketHandlerSetLateIsNotUsed", false, true, true, 1, 0},
                      HandlerCase{"SocketHandlerAlone", true, false, false, 0, 1},
                      HandlerCase{"NoHandlerOnlyLogs", false, false, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TcpInterfaceTest, APeerCloseIsReportedAsAClosedConnection) {
    LoopbackPeer peer;
    device::TcpInterface transport(peer.settings());
    ErrorLog log;
    transport.setOnSocketException(log.socketHandler());
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    QTcpSocket* reader = peer.accept();
    ASSERT_NE(reader, nullptr);
    reader->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.total() > 0; }, waitMs));
    EXPECT_EQ(log.onSocketException, QStringList({"The peer closed the connection"}));
}

TEST(TcpInterfaceTest, ClosingItselfCallsNoHandlerAndTheReaderSeesTheClose) {
    LoopbackPeer peer;
    device::TcpInterface transport(peer.settings());
    ErrorLog log;
    transport.setOnSocketException(log.socketHandler());
    ASSERT_TRUE(QCoro::waitFor(transport.connect(log.errorHandler())));
    QTcpSocket* reader = peer.accept();
    ASSERT_NE(reader, nullptr);
    // The disconnect follows at once, so these bytes may still be on their way out when the
    // closing starts.
    ASSERT_TRUE(transport.write("AT+RST\r"));
    QCoro::waitFor(transport.disconnect());
    EXPECT_FALSE(transport.isConnected());

    QByteArray atReader;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            atReader += reader->readAll();
            // The wait ends on the reader's state and not on a byte count, so both the data and
            // the close must have come through.
            return reader->state() == QAbstractSocket::UnconnectedState;
        },
        waitMs));
    EXPECT_EQ(atReader, QByteArray("AT+RST\r"));  // written before the close, still delivered
    QTest::qWait(20);
    EXPECT_EQ(log.total(), 0);
}

TEST(TcpInterfaceTest, ReconnectsAfterDisconnectToANewConnection) {
    LoopbackPeer peer;
    device::TcpInterface transport(peer.settings());
    QByteArray received;
    // Made once, before the first connect: the signal belongs to the transport and not to one
    // socket, so it has to work for the second connection too.
    QObject::connect(&transport, &device::CommInterface::bytesReceived,
                     [&](const QByteArray& chunk) { received += chunk; });
    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    ASSERT_NE(peer.accept(), nullptr);
    QCoro::waitFor(transport.disconnect());

    ASSERT_TRUE(QCoro::waitFor(transport.connect()));
    QTcpSocket* second = peer.accept();
    ASSERT_NE(second, nullptr);
    second->write("+HBT\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 6; }, waitMs));
    EXPECT_EQ(received, QByteArray("+HBT\r\n"));
}

}  // namespace
}  // namespace tagbench
