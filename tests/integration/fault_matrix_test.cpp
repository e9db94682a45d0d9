// How the program's services hold up when the reader or the link misbehave, one row per fault:
// the operator's one-line messages, the state the program ends in, no continuous inventory left
// running, and a program that connects again to a sound reader and runs an inventory.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "integration/services_sim_fixture.h"
#include "reader/uhf/uhf_reader_at.h"
#include "rfid/uhf_inventory_result.h"
#include "services/console/protocol_console.h"
#include "services/tag_operations/uhf_tag_operations.h"
#include "support/fake_usb_serial_ports.h"
#include "support/qstring_printer.h"
#include "support/serial_relay.h"

namespace tagbench::test {
namespace {

using State = services::DeviceConnectionState;

// Sits between the program and the simulator and plays a link fault on one command, chosen by
// the start of its line: the link is cut as the command passes, or its answer is held back, or
// the answer loses its line ends, or the relay stops taking the program's bytes from then on (and
// lets the kernel's buffers fill). Every other byte passes unchanged.
class FaultRelay : public QObject {
public:
    enum class Fault { none, drop, delay, noLineEnd, stopReading };

    FaultRelay(quint16 readerPort, Fault fault, QByteArray trigger, int delayMs)
        : m_readerPort(readerPort),
          m_fault(fault),
          m_trigger(std::move(trigger)),
          m_delayMs(delayMs) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void accept() {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            auto* reader = new QTcpSocket(client);
            auto triggered = std::make_shared<bool>(false);
            QObject::connect(client, &QTcpSocket::readyRead, reader, [=, this] {
                const QByteArray bytes = client->readAll();
                if (m_fault != Fault::none && bytes.startsWith(m_trigger)) {
                    *triggered = true;
                    if (m_fault == Fault::drop) {
                        client->abort();
                        reader->abort();
                        return;
                    }
                    if (m_fault == Fault::stopReading) {
                        // Qt reads no more than this from the kernel, and nobody takes it.
                        client->setReadBufferSize(1);
                        QObject::disconnect(client, &QTcpSocket::readyRead, reader, nullptr);
                        return;
                    }
                }
                reader->write(bytes);
            });
            QObject::connect(reader, &QTcpSocket::readyRead, client, [=, this] {
                QByteArray bytes = reader->readAll();
                if (!*triggered) {
                    client->write(bytes);
                    return;
                }
                *triggered = false;
                if (m_fault == Fault::noLineEnd) {
                    client->write(bytes.replace("\r", "").replace("\n", ""));
                    return;
                }
                QTimer::singleShot(m_delayMs, client, [client, bytes] { client->write(bytes); });
            });
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            reader->connectToHost(QHostAddress::LocalHost, m_readerPort);
        }
    }

    QTcpServer m_server;
    quint16 m_readerPort;
    Fault m_fault;
    QByteArray m_trigger;
    int m_delayMs;
};

enum class Action {
    connect,
    singleInventory,
    continuousInventory,
    configSave,
    tagWrite,
    bigCommand,
    stopMidRound
};
enum class Link { tcp, serial };

struct FaultCase {
    std::string name;
    QStringList simArguments;
    FaultRelay::Fault fault = FaultRelay::Fault::none;
    const char* trigger = "";
    int delayMs = 0;
    Action action = Action::connect;
    QStringList messages;
    State state = State::connected;
    Link link = Link::tcp;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

using Fault = FaultRelay::Fault;
const QString kLost = QStringLiteral("Lost connection to device");
const QString kLinkError = QStringLiteral("A connection error occurred. Disconnecting...");
const QString kNoInfo = QStringLiteral("Could not get device information. Disconnecting...");

class FaultMatrix : public ServicesSimTest, public testing::WithParamInterface<FaultCase> {
protected:
    bool runAction(Action action) {
        switch (action) {
            case Action::connect:
                return true;
            case Action::singleInventory:
                QCoro::waitFor(inventory().inventory());
                return true;
            case Action::continuousInventory:
                QCoro::waitFor(inventory().startContInventory());
                // Runs until the fault ends it or a few rounds have come in.
                waitUntil([this] { return !inventory().isContInventoryRunning(); }, 1500);
                if (inventory().isContInventoryRunning()) {
                    QCoro::waitFor(inventory().stopContInventory());
                }
                return true;
            case Action::configSave: {
                QSignalSpy changes(&config(), &services::ReaderConfigNotifier::changed);
                config().setWithTid(true);
                return QTest::qWaitFor([&] { return changes.count() >= 2; }, 5000);
            }
            case Action::bigCommand: {
                // Far more than the kernel buffers on both ends hold: the rest waits in ours.
                QCoro::waitFor(registry.protocolConsoleProvider()->sendRawCommand(
                    QStringLiteral("AT+X") + QString(8 << 20, QLatin1Char('0'))));
                return true;
            }
            case Action::stopMidRound: {
                // Stopped with part of a round sent (here: a round that never ends): what the
                // reader sent reaches the table.
                QCoro::waitFor(inventory().startContInventory());
                const auto uhf =
                    std::dynamic_pointer_cast<reader::UhfReaderAt>(connector().reader());
                if (!uhf || !waitUntil([&uhf] { return uhf->pendingResults().size() >= 3; })) {
                    return false;
                }
                QCoro::waitFor(inventory().stopContInventory());
                return !inventory().results().isEmpty();
            }
            case Action::tagWrite: {
                QCoro::waitFor(inventory().inventory());
                if (inventory().results().isEmpty()) {
                    return false;
                }
                const auto row = std::dynamic_pointer_cast<rfid::UhfInventoryResult>(
                    inventory().results().first());
                if (!row) {
                    return false;
                }
                m_selectedEpc = row->tag.epc;
                inventory().selectData(row);
                QCoro::waitFor(registry.uhfTagOperationsProvider()->writeUhfTagData(
                    rfid::Membank::user, 0, QStringLiteral("CAFE")));
                return true;
            }
        }
        return false;
    }

    // Whatever the reader sent, the program keeps no more antennas and pins than the simulated
    // KESTREL_LR has (four of each) and only hexadecimal EPCs.
    void expectReaderValuesWithinTheModel() {
        constexpr int kAntennas = 4;
        constexpr int kPins = 4;
        if (const std::shared_ptr<reader::Reader> reader = connector().reader()) {
            const reader::ReaderSettings& settings = reader->settings();
            EXPECT_LE(settings.antennaCount, kAntennas);
            EXPECT_LE(settings.outputStates.size(), kPins);
            EXPECT_LE(settings.inputStates.size(), kPins);
        }
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
        for (const auto& row : inventory().results()) {
            if (const auto uhf = std::dynamic_pointer_cast<rfid::UhfInventoryResult>(row)) {
                EXPECT_TRUE(hex.match(uhf->tag.epc).hasMatch()) << uhf->tag.epc.toStdString();
            }
        }
    }

    // The operator's error lines, the selected tag's EPC written as <EPC>.
    QStringList errorLines() const {
        QStringList lines = messages.errorTexts();
        if (!m_selectedEpc.isEmpty()) {
            lines.replaceInStrings(m_selectedEpc, QStringLiteral("<EPC>"));
        }
        return lines;
    }

    QString m_selectedEpc;
    // Connects to a simulator started with these arguments over the link: on TCP through a relay
    // that plays the link fault, on serial through a fake USB serial port wired to the
    // simulator's pseudo-terminal.
    void connectOver(Link link, const QStringList& simArguments, Fault fault = Fault::none,
                     const QByteArray& trigger = {}, int delayMs = 0) {
        m_serialRelay.reset();
        m_simEnd.reset();
        m_relay.reset();
        const QStringList common{"--model", "KESTREL_LR", "--tags", "5"};
        inventory();
        services::ConnectionSettings settings;
        if (link == Link::tcp) {
            ASSERT_TRUE(sim.start(common + simArguments));
            m_relay = std::make_unique<FaultRelay>(sim.port(), fault, trigger, delayMs);
            settings = {device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), m_relay->port(),
                        std::nullopt, 115200};
        } else {
            if (!m_ports) {
                m_ports = std::make_unique<FakeUsbSerialPorts>(QList<FakeUsbPortInfo>{
                    {7, QStringLiteral("Orvanto"), QStringLiteral("Kestrel LR")}});
            }
            ASSERT_TRUE(m_ports->error().isEmpty()) << m_ports->error().toStdString();
            ASSERT_TRUE(sim.start(QStringList{"--serial"} + common + simArguments));
            const QByteArray prefix("Serial port ");
            ASSERT_TRUE(sim.firstLine().startsWith(prefix)) << sim.firstLine().constData();
            m_simEnd = std::make_unique<RawTerminal>(sim.firstLine().mid(prefix.size()));
            ASSERT_GE(m_simEnd->fd(), 0);
            m_serialRelay = std::make_unique<ByteRelay>(m_ports->masterFd(0), m_simEnd->fd());
            settings = {device::ConnectionType::serial, std::nullopt, std::nullopt,
                        m_ports->portName(0), 115200};
        }
        QCoro::waitFor(connector().setConnectionSettings(settings, false));
        QCoro::waitFor(connector().connect());
    }

    std::unique_ptr<FakeUsbSerialPorts> m_ports;
    std::unique_ptr<RawTerminal> m_simEnd;
    std::unique_ptr<ByteRelay> m_serialRelay;
    std::unique_ptr<FaultRelay> m_relay;
};

TEST_P(FaultMatrix, EndsWithItsMessageAndTheProgramConnectsAgain) {
    const FaultCase& c = GetParam();
    if (c.link == Link::serial) {
        TAGBENCH_REQUIRE_FAKE_SERIAL_PORTS();
    }
    connectOver(c.link, c.simArguments, c.fault, c.trigger, c.delayMs);
    if (HasFatalFailure()) {
        return;
    }
    if (connector().connectionState() == State::connected) {
        waitUntil([this] {
            return inventory().inventoryEnabled() ||
                   connector().connectionState() != State::connected;
        });
    }
    ASSERT_TRUE(runAction(c.action));
    // A dropped link is noticed from the event loop; give it the time to be.
    waitUntil([&] { return connector().connectionState() == c.state; }, 3000);
    expectReaderValuesWithinTheModel();

    EXPECT_EQ(errorLines(), c.messages);
    EXPECT_EQ(connector().connectionState(), c.state);
    EXPECT_FALSE(inventory().isContInventoryRunning());
    if (c.state == State::connected) {
        // Also when the peer takes nothing more: closing gives up on what is still unsent.
        QElapsedTimer closing;
        closing.start();
        QCoro::waitFor(connector().disconnect());
        EXPECT_LT(closing.elapsed(), 3000);
        EXPECT_EQ(connector().connectionState(), State::disconnected);
    }

    // A sound reader afterwards, on the same kind of link: the program connects and reads its
    // tags.
    sim.stop();
    messages.messages.clear();
    connectOver(c.link, {});
    ASSERT_TRUE(waitUntil([this] { return inventory().inventoryEnabled(); }));
    QCoro::waitFor(inventory().inventory());
    EXPECT_FALSE(inventory().results().isEmpty());
    EXPECT_EQ(messages.errorTexts(), QStringList());
}

// clang-format off
const std::vector<FaultCase> kFaults{
        FaultCase{"SilentReader", {"--silent"}, Fault::none, "", 0, Action::connect,
                  {kNoInfo}, State::disconnected},
        FaultCase{"BootLoader", {"--bootloader"}, Fault::none, "", 0, Action::connect,
                  {kNoInfo}, State::disconnected},
        FaultCase{"GarbageLines", {"--garbage"}, Fault::none, "", 0, Action::singleInventory, {}},
        FaultCase{"OneByteChunks", {"--split"}, Fault::none, "", 0, Action::singleInventory, {}},
        // Counts beyond the model's are refused (and only logged); the reader stays usable.
        FaultCase{"HostileCounts", {"--hostile-counts", "15000"}, Fault::none, "", 0,
                  Action::singleInventory, {}},
        FaultCase{"BadValues", {"--bad-values"}, Fault::none, "", 0, Action::singleInventory, {}},
        FaultCase{"BadValuesContinuous", {"--bad-values"}, Fault::none, "", 0,
                  Action::continuousInventory, {}},
        FaultCase{"DropDuringIdentification", {}, Fault::drop, "ATI", 0, Action::connect,
                  {kLost}, State::disconnected},
        FaultCase{"ErrorToInventory", {"--fail", "AT+INV"}, Fault::none, "", 0,
                  Action::singleInventory, {"Failed to get inventory"}},
        FaultCase{"ErrorToContinuousStart", {"--fail", "AT+CINV"}, Fault::none, "", 0,
                  Action::continuousInventory, {"Failed to start cont. inventory"}},
        FaultCase{"ErrorToConfigSave", {"--fail", "AT+INVS="}, Fault::none, "", 0,
                  Action::configSave, {"Failed to change inventory settings"}},
        // The first reading of the switches, while the settings load after connecting, has one
        // second to answer; a late answer is only logged, and the reader stays usable.
        FaultCase{"LateJustUnderTheTimeOut", {}, Fault::delay, "AT+INVS?", 850,
                  Action::singleInventory, {}},
        FaultCase{"LateJustOverTheTimeOut", {}, Fault::delay, "AT+INVS?", 1150,
                  Action::singleInventory, {}},
        FaultCase{"AnswerWithoutLineEnd", {}, Fault::noLineEnd, "AT+INVS?", 0,
                  Action::singleInventory, {"Failed to get inventory"}},
        // A link cut while a command waits for its answer: the operator is told once, the
        // program ends disconnected, and what was waiting on the old link neither offers the
        // actions on the next connection nor reports there.
        FaultCase{"DropDuringSettingsLoad", {}, Fault::drop, "AT+PWR?", 0, Action::connect,
                  {kLinkError}, State::disconnected},
        FaultCase{"DropDuringSingleInventory", {}, Fault::drop, "AT+INV\r", 0,
                  Action::singleInventory, {kLinkError, "Failed to get inventory"},
                  State::disconnected},
        FaultCase{"DropDuringTagWrite", {}, Fault::drop, "AT+WRT=", 0, Action::tagWrite,
                  {kLinkError, "Failed to write data to tag <EPC>: Command timed out!"},
                  State::disconnected},
        FaultCase{"DropDuringConfigSave", {}, Fault::drop, "AT+INVS=", 0, Action::configSave,
                  {kLinkError, "Failed to change inventory settings"}, State::disconnected},
        // Cut as the stop command passes: the stop fails too, and says so.
        FaultCase{"DropDuringContinuousInventory", {}, Fault::drop, "AT+BINV", 0,
                  Action::continuousInventory, {kLinkError, "Failed to stop cont. inventory"},
                  State::disconnected},
        // A peer that stops taking bytes while the program sends megabytes: the command times
        // out, the program stays connected and closing does not wait for the peer.
        FaultCase{"PeerStopsReading", {}, Fault::stopReading, "AT+X", 0, Action::bigCommand,
                  {"Command timed out!"}},
        FaultCase{"EndlessRound", {"--endless-round"}, Fault::none, "", 0, Action::stopMidRound,
                  {}},
        // Ended by the answer's limit or by its time-out, whichever comes first.
        FaultCase{"EndlessAnswer", {"--endless-answer", "--rate", "1000000"}, Fault::none, "", 0,
                  Action::singleInventory, {"Failed to get inventory"}}};
// clang-format on

// The faults of the bytes on the line also over a serial port (the reader's answers to commands
// are the same whatever carries them). Endless streams stay on TCP: the test's serial relay
// cannot be stopped while it waits to hand on bytes nobody reads any more.
std::vector<FaultCase> serialFaults() {
    std::vector<FaultCase> rows;
    for (FaultCase row : kFaults) {
        // The reader's values do not depend on the link: their TCP rows are enough.
        if (row.fault == Fault::none && !row.name.starts_with("ErrorTo") &&
            !row.name.starts_with("Hostile") && !row.name.starts_with("BadValues") &&
            !row.name.starts_with("Endless")) {
            row.link = Link::serial;
            rows.push_back(row);
        }
    }
    return rows;
}

std::string rowName(const testing::TestParamInfo<FaultCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Tcp, FaultMatrix, testing::ValuesIn(kFaults), rowName);
INSTANTIATE_TEST_SUITE_P(Serial, FaultMatrix, testing::ValuesIn(serialFaults()), rowName);

}  // namespace
}  // namespace tagbench::test
