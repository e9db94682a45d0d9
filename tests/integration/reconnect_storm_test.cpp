// The link to a reader drops again and again in the middle of a continuous inventory; every drop
// ends with the operator's message, the program connects again on request each time, and neither
// its open file descriptors nor its memory grow from one round to the next.
#include <malloc.h>

#include <cstddef>

#include <gtest/gtest.h>
#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <qcoro/qcorotask.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the heap's live bytes (g++ ships no header declaring it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "integration/services_sim_fixture.h"
#include "support/qstring_printer.h"

namespace tagbench::test {
namespace {

constexpr int kDrops = 200;

// Passes bytes both ways until told to cut every link it carries.
class CuttableRelay : public QObject {
public:
    explicit CuttableRelay(quint16 readerPort) : m_readerPort(readerPort) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    quint16 port() const { return m_server.serverPort(); }
    void cutAll() {
        for (QTcpSocket* client :
             m_server.findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
            client->abort();
        }
    }

private:
    void accept() {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            auto* reader = new QTcpSocket(client);
            QObject::connect(client, &QTcpSocket::readyRead, reader,
                             [client, reader] { reader->write(client->readAll()); });
            QObject::connect(reader, &QTcpSocket::readyRead, client,
                             [client, reader] { client->write(reader->readAll()); });
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(reader, &QTcpSocket::disconnected, client, &QTcpSocket::abort);
            reader->connectToHost(QHostAddress::LocalHost, m_readerPort);
        }
    }

    QTcpServer m_server;
    quint16 m_readerPort;
};

int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries)
                   .size());
}

// The heap's live bytes, counted by the allocator rather than read off the resident size: that
// one also holds freed pages the allocator keeps (and, under AddressSanitizer, the quarantine of
// freed blocks, which fills up to its limit whatever the program does).
qint64 memoryKiB() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return static_cast<qint64>(mallinfo2().uordblks / 1024);
#endif
}

class ReconnectStorm : public ServicesSimTest {
protected:
    int sightings() {
        int sum = 0;
        for (const rfid::InventoryResultPtr& row : inventory().results()) {
            sum += row->count;
        }
        return sum;
    }
};

TEST_F(ReconnectStorm, EveryDropIsReportedAndTheProgramConnectsAgain) {
    ASSERT_TRUE(sim.start({"--model", "KESTREL_LR", "--tags", "200", "--rate", "5000"}));
    CuttableRelay relay(sim.port());
    inventory();
    QCoro::waitFor(
        connector().setConnectionSettings({device::ConnectionType::tcp, QStringLiteral("127.0.0.1"),
                                           relay.port(), std::nullopt, 115200},
                                          false));
    int descriptorsAfterWarmUp = 0;
    qint64 memoryAfterWarmUp = 0;
    const int warmUp = 10;
    for (int drop = 0; drop < kDrops; ++drop) {
        SCOPED_TRACE(testing::Message() << "drop " << drop);
        QCoro::waitFor(connector().connect());
        ASSERT_EQ(connector().connectionState(), services::DeviceConnectionState::connected);
        ASSERT_TRUE(waitUntil([this] { return inventory().contInventoryEnabled(); }));
        QCoro::waitFor(inventory().startContInventory());
        ASSERT_TRUE(inventory().isContInventoryRunning());
        // Cut in the middle of the stream: once new sightings have come in.
        const int before = sightings();
        ASSERT_TRUE(waitUntil([&] { return sightings() > before; }));

        relay.cutAll();
        ASSERT_TRUE(waitUntil([this] {
            return connector().connectionState() == services::DeviceConnectionState::disconnected;
        }));
        EXPECT_EQ(messages.errorTexts(),
                  QStringList{"A connection error occurred. Disconnecting..."});
        EXPECT_FALSE(inventory().isContInventoryRunning());
        messages.messages.clear();
        if (drop + 1 == warmUp) {
            descriptorsAfterWarmUp = openDescriptors();
            memoryAfterWarmUp = memoryKiB();
        }
    }
    // The deferred deletions of the last link run from the event loop.
    QCoreApplication::processEvents();
    EXPECT_LE(openDescriptors(), descriptorsAfterWarmUp);
    const qint64 memory = memoryKiB();
    std::printf("file descriptors %d -> %d, memory %lld KiB -> %lld KiB\n", descriptorsAfterWarmUp,
                openDescriptors(), static_cast<long long>(memoryAfterWarmUp),
                static_cast<long long>(memory));
    EXPECT_LE(memory, memoryAfterWarmUp + memoryAfterWarmUp / 10);
}

}  // namespace
}  // namespace tagbench::test
