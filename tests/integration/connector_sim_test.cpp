// The reader connector end to end over TCP against the reader simulator: real transports, the
// real identification dialogue and the reader classes of the catalogue.
#include <gtest/gtest.h>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <ostream>

#include <qcoro/qcorotask.h>

#include "device/comm/tcp_interface.h"
#include "reader/models/reader_models.h"
#include "services/connection/device_info_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/application_directory_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "sim/sim_process.h"
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"

namespace tagbench {
namespace {

using simtest::SimProcess;
using State = services::DeviceConnectionState;

// Takes the connector through its life cycle over TCP: identification, choice of the reader class,
// disconnecting, reconnecting and several ways an attempt can fail. The fixture owns the connector
// and the simulator, records the connection states and collects error messages, so tests can
// compare the exact path and the exact messages. A test sets the port with startSim or useTcpPort
// before it connects. Where the simulator has no fitting behaviour, RewritingRelay stands between
// the two and the connector is pointed at the relay.
const QString kConnectionError = QStringLiteral("A connection error occurred. Disconnecting...");

// Sits between the program and a reader and rewrites whole lines coming from the reader, to
// play a reader the simulator does not offer.
class RewritingRelay : public QObject {
public:
    // Port 0 lets the system choose a free port, which port() then reports. Accepting and
    // forwarding need a running event loop, which QCoro::waitFor supplies in the tests.
    RewritingRelay(quint16 readerPort, std::function<QByteArray(QByteArray)> rewrite)
        : m_readerPort(readerPort), m_rewrite(std::move(rewrite)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void accept() {
        // One signal may stand for several waiting clients, so the loop empties the queue. Each
        // client gets its own reader socket and buffer.
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            // A child of the client socket, so deleting the client also ends the link to the
            // reader.
            auto* reader = new QTcpSocket(client);
            // Keeps an unfinished line between reads. The handler below owns it, so it lives as
            // long as that connection.
            auto pending = std::make_shared<QByteArray>();
            // Commands pass unchanged; only the direction from the reader is rewritten.
            QObject::connect(client, &QTcpSocket::readyRead, reader,
                             [client, reader] { reader->write(client->readAll()); });
            QObject::connect(reader, &QTcpSocket::readyRead, client,
                             [this, client, reader, pending] {
                                 pending->append(reader->readAll());
                                 // A name may be split across two reads, so only whole lines are
                                 // rewritten. With "AB\nCD" waiting, the newline is at 2 and end
                                 // is 3: "AB\n" goes out and "CD" stays. Without a newline
                                 // lastIndexOf gives -1, end is 0 and the whole buffer stays.
                                 const qsizetype end = pending->lastIndexOf('\n') + 1;
                                 client->write(m_rewrite(pending->left(end)));
                                 pending->remove(0, end);
                             });
            // deleteLater and not delete, because the socket is still emitting this signal.
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            reader->connectToHost(QHostAddress::LocalHost, m_readerPort);
        }
    }

    QTcpServer m_server;
    quint16 m_readerPort;
    std::function<QByteArray(QByteArray)> m_rewrite;
};

class ConnectorSimTest : public testing::Test {
protected:
    ConnectorSimTest() {
        directory.setApplicationTitle();
        // Repeats of the same state are dropped: connecting, connecting, connected is kept as two
        // entries.
        QObject::connect(&connector, &services::DeviceConnector::changed, &connector, [this] {
            if (states.isEmpty() || states.last() != connector.connectionState()) {
                states.append(connector.connectionState());
            }
        });
    }

    void useTcpPort(quint16 port) {
        QCoro::waitFor(connector.setConnectionSettings(
            {device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), port, std::nullopt, 115200},
            false));
        // Drops what the setup recorded. With the list empty, the next signal is recorded whatever
        // the state is.
        states.clear();
    }

    // Starts the simulator and points the connector at it.
    bool startSim(QStringList arguments) {
        if (!sim.start(std::move(arguments))) {
            return false;
        }
        useTcpPort(sim.port());
        return true;
    }

    // Returns at once if the state is already reached. The deadline covers the whole call, not
    // each signal: when a change to another state arrives after 2000 ms, the next wait gets at
    // most 3000.
    bool waitForState(State wanted, int timeoutMs = 5000) {
        QSignalSpy spy(&connector, &services::DeviceConnector::changed);
        QDeadlineTimer deadline(timeoutMs);
        while (connector.connectionState() != wanted && !deadline.hasExpired()) {
            // Ends at the next change signal, and the loop then looks at the state again. The time
            // may run out just after the loop's check, so the lower bound keeps the wait positive.
            spy.wait(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        }
        return connector.connectionState() == wanted;
    }

    QString errors() const { return messages.errorTexts().join(QStringLiteral(" | ")); }

    test::TemporaryDocuments documents;
    services::ApplicationDirectoryNotifier directory;
    services::SnackBarStateNotifier snackBar;
    services::DeviceInfoNotifier deviceInfo;
    test::RecordingMessageArea messages{snackBar};
    services::ReaderDeviceConnector connector{
        services::ReaderDeviceConnector::Services{&snackBar, &directory, &deviceInfo, nullptr}};
    SimProcess sim;
    QList<State> states;
};

struct ModelCase {
    const char* hardwareName;
    bool (*isModel)(const reader::Reader*);
    const char* firmwareVersion;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would appear as raw bytes.
void PrintTo(const ModelCase& c, std::ostream* out) {
    *out << c.hardwareName;
}

// Gives each reader class a function of the one type that ModelCase stores. Null gives false, and
// a class derived from T counts as a T.
template <typename T>
bool isA(const reader::Reader* reader) {
    return dynamic_cast<const T*>(reader) != nullptr;
}

// WithParamInterface adds the parameter here, so ConnectorSimTest can stay a plain fixture for the
// TEST_F tests.
class ConnectorSimModels : public ConnectorSimTest,
                           public testing::WithParamInterface<ModelCase> {};

TEST_P(ConnectorSimModels, IdentifiesConnectsTheModelAndDisconnects) {
    const ModelCase& model = GetParam();
    ASSERT_TRUE(startSim({"--model", model.hardwareName}));

    QCoro::waitFor(connector.connect());

    ASSERT_EQ(connector.connectionState(), State::connected) << errors().toStdString();
    // Compares the full path, so a passing return to disconnected between identification and the
    // reader's own link would fail.
    EXPECT_EQ(states, (QList<State>{State::connecting, State::connected}));
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << errors().toStdString();
    // This copy keeps the reader object alive past the disconnect below, while the connector's own
    // pointer becomes null.
    const std::shared_ptr<reader::Reader> reader = connector.reader();
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(model.isModel(reader.get()));
    EXPECT_TRUE(reader->transport()->isConnected());
    const device::DeviceInfo info = deviceInfo.deviceInfo();
    EXPECT_EQ(info.hardwareName, QString::fromLatin1(model.hardwareName));
    EXPECT_EQ(info.hardwareVersion, QStringLiteral("2.1"));
    EXPECT_EQ(info.firmwareVersion, QString::fromLatin1(model.firmwareVersion));

    device::CommInterface* readerLink = connector.transport();
    // Cleared so that the next comparison holds only the steps of the disconnect.
    states.clear();
    QCoro::waitFor(connector.disconnect());

    EXPECT_EQ(states, (QList<State>{State::disconnecting, State::disconnected}));
    EXPECT_EQ(connector.reader(), nullptr);
    EXPECT_FALSE(deviceInfo.deviceInfo().hardwareName.has_value());
    EXPECT_FALSE(deviceInfo.deviceInfo().firmwareVersion.has_value());
    ASSERT_NE(connector.transport(), nullptr);
    EXPECT_NE(connector.transport(), readerLink);
    EXPECT_FALSE(connector.transport()->isConnected());
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Families, ConnectorSimModels,
    testing::Values(ModelCase{"KESTREL_LR", isA<reader::ReaderKestrelLR>, "3.12"},
                    ModelCase{"MINNOW_NFC", isA<reader::ReaderMinnowNfc>, "3.12"},
                    ModelCase{"HERON_MX", isA<reader::ReaderHeronMx>, "1.7"}),
    [](const testing::TestParamInfo<ModelCase>& info) {
        return std::string(info.param.hardwareName);
    });

TEST_F(ConnectorSimTest, TheConnectedReaderWorksAndConnectsAgainWithoutNewSettings) {
    ASSERT_TRUE(startSim({"--model", "KESTREL_FL"}));
    QCoro::waitFor(connector.connect());
    ASSERT_EQ(connector.connectionState(), State::connected) << errors().toStdString();
    auto* first = dynamic_cast<reader::UhfReaderAt*>(connector.reader().get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QCoro::waitFor(first->getOutputPower()), (QList<int>{30, 30}));
    // 12 differs from the 30 the reader starts with, so a value carried over to the second
    // connection would show.
    QCoro::waitFor(first->setOutputPower({12, 12}));

    QCoro::waitFor(connector.disconnect());
    ASSERT_EQ(connector.connectionState(), State::disconnected);
    QCoro::waitFor(connector.connect());

    ASSERT_EQ(connector.connectionState(), State::connected) << errors().toStdString();
    auto* second = dynamic_cast<reader::ReaderKestrelFL*>(connector.reader().get());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(static_cast<reader::UhfReaderAt*>(second), first);
    // Checked before the next read can fill the record: the new reader object has not taken over
    // the old one's settings.
    EXPECT_FALSE(second->settings().outputPower.has_value());
    // Every connection is a reader fresh from power-on.
    EXPECT_EQ(QCoro::waitFor(second->getOutputPower()), (QList<int>{30, 30}));
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << errors().toStdString();
}

TEST_F(ConnectorSimTest, AClosedPortCannotConnect) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Read before close(), after which the server no longer reports a port.
    const quint16 closedPort = probe.serverPort();
    probe.close();
    useTcpPort(closedPort);

    QCoro::waitFor(connector.connect());
    // Runs events still queued after the attempt, so a late message or state change is seen by the
    // checks.
    QCoreApplication::processEvents();

    EXPECT_EQ(messages.errorTexts(), (QStringList{kConnectionError, "Could not connect"}));
    EXPECT_EQ(connector.connectionState(), State::disconnected);
    EXPECT_FALSE(states.contains(State::connected));
}

TEST_F(ConnectorSimTest, ASilentReaderIsNotIdentified) {
    // The TCP link itself opens, so the error is about device information and not about the
    // connection.
    ASSERT_TRUE(startSim({"--silent"}));
    QCoro::waitFor(connector.connect());

    EXPECT_EQ(messages.errorTexts(),
              QStringList{"Could not get device information. Disconnecting..."});
    EXPECT_EQ(connector.connectionState(), State::disconnected);
    EXPECT_EQ(connector.reader(), nullptr);
    EXPECT_FALSE(connector.transport()->isConnected());
}

TEST_F(ConnectorSimTest, AnUnknownHardwareNameIsNotSupported) {
    // Started directly and not with startSim, because the connector must be given the relay's
    // port.
    ASSERT_TRUE(sim.start({"--model", "KESTREL_LR"}));
    // Changes one letter of the name, so the dialogue runs as with a supported reader and the
    // attempt fails only when a class is chosen.
    RewritingRelay relay(
        sim.port(), [](QByteArray lines) { return lines.replace("KESTREL_LR", "KESTREL_XR"); });
    useTcpPort(relay.port());

    QCoro::waitFor(connector.connect());

    EXPECT_EQ(messages.errorTexts(), QStringList{"Reader is not supported"});
    EXPECT_EQ(connector.connectionState(), State::disconnected);
    EXPECT_EQ(connector.reader(), nullptr);
    EXPECT_FALSE(states.contains(State::connected));
    ASSERT_NE(connector.transport(), nullptr);
    EXPECT_FALSE(connector.transport()->isConnected());
}

TEST_F(ConnectorSimTest, ADropDuringIdentificationLosesTheConnection) {
    // The simulator closes the link after answering the wake-up probe.
    ASSERT_TRUE(startSim({"--model", "KESTREL_LR", "--drop-after", "1"}));
    QCoro::waitFor(connector.connect());
    QCoreApplication::processEvents();

    // Exactly one message: the drop must not also be reported as missing device information, as
    // for a silent reader.
    EXPECT_EQ(messages.errorTexts(), QStringList{"Lost connection to device"});
    EXPECT_EQ(connector.connectionState(), State::disconnected);
    EXPECT_FALSE(states.contains(State::connected));
    EXPECT_EQ(connector.reader(), nullptr);
}

TEST_F(ConnectorSimTest, ADropAfterTheNamesCameInStillEndsTheAttempt) {
    // Closed right after the ATI answer: the names are known, but the link is gone.
    ASSERT_TRUE(startSim({"--model", "KESTREL_LR", "--drop-after", "2"}));
    QCoro::waitFor(connector.connect());
    QCoreApplication::processEvents();

    EXPECT_EQ(messages.errorTexts(), QStringList{"Lost connection to device"});
    EXPECT_EQ(connector.connectionState(), State::disconnected);
    EXPECT_FALSE(states.contains(State::connected));
    EXPECT_EQ(connector.reader(), nullptr);
    // The name had arrived, but a failed attempt must not leave it in the device info.
    EXPECT_FALSE(deviceInfo.deviceInfo().hardwareName.has_value());
    ASSERT_NE(connector.transport(), nullptr);
    EXPECT_FALSE(connector.transport()->isConnected());
}

TEST_F(ConnectorSimTest, ADropWhileConnectedDisconnects) {
    // Identification takes two commands; the reader's own link drops after its third.
    ASSERT_TRUE(startSim({"--model", "VXG2", "--drop-after", "3"}));
    QCoro::waitFor(connector.connect());
    ASSERT_EQ(connector.connectionState(), State::connected) << errors().toStdString();
    const std::shared_ptr<reader::Reader> reader = connector.reader();
    device::CommInterface* readerLink = connector.transport();
    // All three commands succeed because the reader's link counts from zero. With one count for
    // both links, the first command here would already be the third.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QCoro::waitFor(reader->sendCommand(QStringLiteral("AT"), 2000, {})),
                  reader::CmdExitCode::ok);
    }

    // The drop is noticed through the event loop, so the state may change only after the last
    // command has returned.
    ASSERT_TRUE(waitForState(State::disconnected)) << errors().toStdString();

    // A drop on a working connection has its own message, unlike the "Lost connection to device"
    // of a drop during identification.
    EXPECT_EQ(messages.errorTexts(), QStringList{kConnectionError});
    EXPECT_EQ(connector.reader(), nullptr);
    ASSERT_NE(connector.transport(), nullptr);
    EXPECT_NE(connector.transport(), readerLink);
    EXPECT_FALSE(deviceInfo.deviceInfo().hardwareName.has_value());
}

}  // namespace
}  // namespace tagbench
