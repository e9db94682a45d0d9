// The reader connector against scripted transports: the connection sequence, its states, the
// transports it opens and replaces, and what the operator sees when a step fails.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

#include <qcoro/qcorotask.h>

#include "device/comm/tcp_interface.h"
#include "reader/models/reader_models.h"
#include "services/connection/deferred_delete.h"
#include "services/connection/device_info_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/application_directory_notifier.h"
#include "services/frame/frame_scheduler.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/service_registry.h"
#include "support/fake_transport.h"
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"

namespace tagbench {
namespace {

using test::FakeTransport;
using State = services::DeviceConnectionState;

// The fixture's transport factory only looks at whether the address is set. The registry test
// writes the same value to disk as JSON and expects to read back an equal one.
const services::ConnectionSettings kTcp{device::ConnectionType::tcp, QStringLiteral("192.0.2.10"),
                                        10001, std::nullopt, 115200};

// Expected when a TCP link or the reader's link fails to open, and when a connected link breaks.
// Message lists are compared whole, so the wording has to match exactly.
const QString kConnectionError = QStringLiteral("A connection error occurred. Disconnecting...");

// Plays a reader of the AT family on a scripted transport: ERROR to the wake-up probe, its
// names to ATI, OK to any other command. `afterAti` runs once the ATI answer is out.
void answerAsAtReader(FakeTransport& transport, const QString& hardwareName,
                      std::function<void()> afterAti = {}) {
    // The transport is both sender and context object, so this connection ends with it and the
    // reference captured here is not used after its destruction.
    QObject::connect(&transport, &FakeTransport::written, &transport,
                     [&transport, hardwareName, afterAti](const QByteArray& bytes) {
                         QByteArray reply = "OK\r\n";
                         // Matched by prefix, so whatever follows WAK or BRK gets ERROR as well.
                         // ATI must match in full, including the carriage return; otherwise it
                         // falls through to the plain OK.
                         if (bytes.startsWith("WAK") || bytes.startsWith("BRK")) {
                             reply = "ERROR\r\n";
                         } else if (bytes == "ATI\r") {
                             // For "kestrel_lr" the answer reads "+SW: kestrel_lr_FW 0312", "+HW:
                             // kestrel_lr 0201", the serial number and OK, each ended by CR LF.
                             // The identification test expects the 0201 to come out as hardware
                             // version "2.1".
                             reply = "+SW: " + hardwareName.toLatin1() +
                                     "_FW 0312\r\n+HW: " + hardwareName.toLatin1() +
                                     " 0201\r\n+SERIAL: SIM00000001\r\nOK\r\n";
                         }
                         // Answered from the event loop, as a real link would, not from inside
                         // write().
                         QTimer::singleShot(0, &transport, [&transport, reply, afterAti, bytes] {
                             // The timer also has the transport as its context, so a reply still
                             // pending when the transport is destroyed is dropped.
                             transport.inject(reply);
                             // Called in the same timer callback as the answer, without going back
                             // to the event loop first. This is how a link can break before the
                             // connector gets another turn of the loop.
                             if (bytes == "ATI\r" && afterAti) {
                                 afterAti();
                             }
                         });
                     });
}

// Public, so that the checks of the failure table can look inside.
class ReaderConnectorTest : public testing::Test {
public:
    // Wires the connector to the fixture's own notifiers and to a factory that keeps a reference
    // to each fake transport it makes. The device factory is left empty, and the tests still
    // expect concrete reader classes such as ReaderKestrelLR.
    ReaderConnectorTest() {
        directory.setApplicationTitle();
        connector = std::make_unique<services::ReaderDeviceConnector>(
            services::ReaderDeviceConnector::Services{&snackBar, &directory, &deviceInfo, nullptr},
            services::ReaderDeviceConnector::DeviceFactory{},
            [this](const services::ConnectionSettings& settings)
                -> std::shared_ptr<device::CommInterface> {
                // Settings without an address give no transport and add nothing to the list, so
                // they do not shift the numbering.
                if (!settings.ipAddr) {
                    return nullptr;
                }
                auto transport = services::makeDeferredShared<FakeTransport>();
                transports.append(transport);
                // Runs after the append, so size() - 1 is this transport's own number: 0 for the
                // first. It also runs before the connector receives the transport, so the script
                // is in place before the first open or write.
                if (prepare) {
                    prepare(*transport, transports.size() - 1);
                }
                return transport;
            });
        QObject::connect(connector.get(), &services::DeviceConnector::changed, connector.get(),
                         [this] { recordState(connector->connectionState()); });
    }

    // Transports are numbered in the order the connector made them: 0 for the settings, 1 for
    // the reader after identification, 2 after the next disconnect, ...
    void useSettings() {
        // waitFor runs an event loop until the task ends. The states are cleared afterwards, so a
        // test sees only what its own connect or disconnect causes.
        QCoro::waitFor(connector->setConnectionSettings(kTcp, false));
        states.clear();
    }

    // Call it before useSettings(): the factory reads `prepare` when it makes a transport, so
    // transport 0 would otherwise stay silent. It replaces any earlier script.
    void answerEveryTransportAs(const QString& hardwareName) {
        prepare = [hardwareName](FakeTransport& transport, qsizetype) {
            answerAsAtReader(transport, hardwareName);
        };
    }

    // Leaves the connector connected on transport 1, with transport 0 used up by identification
    // and an empty state list. `prepare` must already be set. The return type is void because
    // ASSERT_EQ leaves the function with a plain return.
    void connectReader() {
        useSettings();
        QCoro::waitFor(connector->connect());
        ASSERT_EQ(connector->connectionState(), State::connected)
            << messages.errorTexts().join(QStringLiteral(" | ")).toStdString();
        states.clear();
    }

    // Folds repeated notifications of one state: connecting, connecting, connected is stored as
    // two entries. After a clear() the next notification is stored even if the state is unchanged,
    // so an empty list proves that no notification came at all.
    void recordState(State state) {
        if (states.isEmpty() || states.last() != state) {
            states.append(state);
        }
    }

    FakeTransport& transportAt(qsizetype index) { return *transports.at(index); }

    // The order of these members matters. `messages` is built from `snackBar`, and destruction
    // runs in reverse, so the connector goes before the notifiers it points to and before
    // `prepare` and `transports`, which its factory uses.
    test::TemporaryDocuments documents;
    services::ApplicationDirectoryNotifier directory;
    services::SnackBarStateNotifier snackBar;
    services::DeviceInfoNotifier deviceInfo;
    test::RecordingMessageArea messages{snackBar};
    // Holds shared ownership, so a transport the connector has dropped can still be checked for
    // its writes, open calls and closed state until the test ends.
    QList<std::shared_ptr<FakeTransport>> transports;
    // May be empty, in which case the transports get no script.
    std::function<void(FakeTransport&, qsizetype index)> prepare;
    std::unique_ptr<services::ReaderDeviceConnector> connector;
    QList<State> states;
};

TEST_F(ReaderConnectorTest, IdentifiesThenConnectsTheModelOnAFreshTransport) {
    // The name is sent in lower case. The test expects it to select ReaderKestrelLR and to appear
    // unchanged in the device info.
    answerEveryTransportAs(QStringLiteral("kestrel_lr"));
    useSettings();
    QCoro::waitFor(connector->connect());

    // No disconnected or disconnecting between identification and the reader.
    EXPECT_EQ(states, (QList<State>{State::connecting, State::connected}));
    EXPECT_TRUE(messages.errorTexts().isEmpty()) << messages.errorTexts().join('|').toStdString();
    ASSERT_EQ(transports.size(), 2);
    FakeTransport& identification = transportAt(0);
    FakeTransport& readerLink = transportAt(1);
    EXPECT_TRUE(identification.allWritten().contains("ATI\r"));
    EXPECT_FALSE(identification.isConnected()) << "the generic device must close its link";
    // The device used for identification is gone once a reader has taken its place.
    EXPECT_EQ(connector->device(), nullptr);

    const std::shared_ptr<reader::Reader> reader = connector->reader();
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(dynamic_cast<reader::ReaderKestrelLR*>(reader.get()), nullptr);
    EXPECT_EQ(reader->transport(), &readerLink);
    EXPECT_EQ(connector->transport(), &readerLink);
    EXPECT_TRUE(readerLink.isConnected());
    EXPECT_EQ(deviceInfo.deviceInfo().hardwareName, QStringLiteral("kestrel_lr"));
    EXPECT_EQ(deviceInfo.deviceInfo().hardwareVersion, QStringLiteral("2.1"));

    // The reader talks over its own link.
    EXPECT_EQ(QCoro::waitFor(reader->sendCommand(QStringLiteral("AT"), 1000, {})),
              reader::CmdExitCode::ok);
    // Compares the whole list, so it also shows that connecting wrote nothing on the reader's link
    // before this command.
    EXPECT_EQ(readerLink.writes(), QList<QByteArray>{"AT\r"});
}

TEST_F(ReaderConnectorTest, ConnectIsIgnoredWhileConnectingAndWhenConnected) {
    answerEveryTransportAs(QStringLiteral("VXG2"));
    useSettings();
    // A QCoro task starts running at once, so the state is already connecting when this call
    // returns. The task is kept so that its end can be awaited after the second call.
    auto first = connector->connect();
    QCoro::waitFor(connector->connect());  // returns at once: already connecting
    EXPECT_EQ(connector->connectionState(), State::connecting);
    QCoro::waitFor(first);
    ASSERT_EQ(connector->connectionState(), State::connected);
    // One open call on each link, here and below, shows that neither extra connect() reached a
    // transport.
    EXPECT_EQ(transportAt(0).connectCalls(), 1);

    const std::shared_ptr<reader::Reader> reader = connector->reader();
    states.clear();
    QCoro::waitFor(connector->connect());
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(connector->reader(), reader);
    EXPECT_EQ(transports.size(), 2);
    EXPECT_EQ(transportAt(1).connectCalls(), 1);
    EXPECT_TRUE(messages.errorTexts().isEmpty());
}

// Follows three transports: 0 identifies, 1 carries the reader, and 2 is made by the disconnect
// but stays unopened until the next connect().
TEST_F(ReaderConnectorTest, DisconnectResetsTheInfoAndLeavesAFreshTransportToConnectAgain) {
    answerEveryTransportAs(QStringLiteral("BENCHTAG_NFC"));
    connectReader();
    const std::shared_ptr<reader::Reader> firstReader = connector->reader();
    ASSERT_NE(dynamic_cast<reader::ReaderBenchTagNfc*>(firstReader.get()), nullptr);
    // Read before the disconnect and checked for content afterwards. Without that check, the
    // missing serial number below could simply mean that none was ever received.
    const QString serialNumber = deviceInfo.deviceInfo().serialNumber.value_or(QString());

    QCoro::waitFor(connector->disconnect());

    EXPECT_EQ(states, (QList<State>{State::disconnecting, State::disconnected}));
    EXPECT_EQ(connector->reader(), nullptr);
    EXPECT_FALSE(transportAt(1).isConnected());
    ASSERT_EQ(transports.size(), 3);
    EXPECT_EQ(connector->transport(), &transportAt(2));
    EXPECT_EQ(transportAt(2).connectCalls(), 0);
    const device::DeviceInfo info = deviceInfo.deviceInfo();
    // The serial number is shown beside the versions: it goes with them.
    EXPECT_FALSE(serialNumber.isEmpty());
    EXPECT_FALSE(info.firmwareName || info.firmwareVersion || info.hardwareName ||
                 info.hardwareVersion || info.serialNumber);

    // A second disconnect has nothing to do.
    states.clear();
    QCoro::waitFor(connector->disconnect());
    EXPECT_TRUE(states.isEmpty());

    // No new settings needed: the fresh transport identifies and a new reader comes.
    QCoro::waitFor(connector->connect());
    ASSERT_EQ(connector->connectionState(), State::connected);
    EXPECT_TRUE(transportAt(2).allWritten().contains("ATI\r"));
    // `firstReader` still owns the old reader, so a new one cannot be given the same address and
    // comparing pointers is conclusive.
    EXPECT_NE(connector->reader(), firstReader);
    EXPECT_NE(&connector->reader()->settings(), &firstReader->settings());
    EXPECT_TRUE(messages.errorTexts().isEmpty());
}

TEST_F(ReaderConnectorTest, AReaderKeptByAnOperationOutlivesTheDisconnect) {
    answerEveryTransportAs(QStringLiteral("KESTREL_FL"));
    connectReader();
    // The connector drops its own reference on disconnect, which leaves this one to keep the
    // reader alive.
    const std::shared_ptr<reader::Reader> held = connector->reader();
    QCoro::waitFor(connector->disconnect());
    QCoreApplication::processEvents();  // runs the deferred deletions
    // Both the reader and the transport it borrows are still there for whoever holds it.
    EXPECT_EQ(held->transport(), &transportAt(1));
    EXPECT_FALSE(held->transport()->isConnected());
}

// useSettings() is not called, so the factory has not run and the connector has nothing to open.
TEST_F(ReaderConnectorTest, WithoutATransportConnectDoesNothing) {
    QCoro::waitFor(connector->connect());
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(connector->connectionState(), State::disconnected);
    EXPECT_TRUE(messages.messages.isEmpty());
}

// The code decides what the operator sees: with 13 the failure table expects the dialout hint
// before "Could not connect", with 16 only the latter.
device::CommError serialError(int osErrorCode) {
    device::CommError error{QStringLiteral("Cannot open the port"), osErrorCode, {}};
    error.fromSerialPort = true;
    return error;
}

// One failing step of the sequence, what the operator sees and what is left behind.
struct FailureCase {
    const char* name;
    // Sent in the ATI answer, so it has no effect in the cases where the first link does not open.
    QString hardwareName;
    // Scripts the transport with the given number (after the reader-like answers are set).
    std::function<void(FakeTransport&, qsizetype index)> script;
    // The identification link breaks right after the ATI answer.
    bool dropAfterAti;
    // All error texts in the order shown, compared as a whole: an extra, missing or swapped
    // message fails the case.
    QStringList messages;
    // Runs last, after the checks shared by all cases, and may go on using the connector.
    std::function<void(ReaderConnectorTest&)> check;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Failures then print the case name instead of the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ReaderConnectorFailures : public ReaderConnectorTest,
                                public testing::WithParamInterface<FailureCase> {};

// Each case connects once with its script in place. The shared checks require the exact messages,
// a final disconnected state, no connected state even in passing, and every link closed.
TEST_P(ReaderConnectorFailures, EndsDisconnectedWithTheRightMessages) {
    const FailureCase& c = GetParam();
    prepare = [&c](FakeTransport& transport, qsizetype index) {
        std::function<void()> afterAti;
        // Only transport 0 identifies; a later transport must not inherit the break.
        if (c.dropAfterAti && index == 0) {
            // Held through a QPointer, which turns null if the transport is destroyed before the
            // callback runs.
            afterAti = [link = QPointer<FakeTransport>(&transport)] {
                if (link) {
                    link->raiseSocketError(device::CommError{QStringLiteral("Peer closed"), 0, {}});
                }
            };
        }
        answerAsAtReader(transport, c.hardwareName, afterAti);
        // Comes after the normal answers, so a case scripts only what differs from a working
        // reader.
        c.script(transport, index);
    };
    useSettings();
    QCoro::waitFor(connector->connect());
    // Let disconnects started by error callbacks finish.
    QCoreApplication::processEvents();

    EXPECT_EQ(messages.errorTexts(), c.messages);
    EXPECT_EQ(connector->connectionState(), State::disconnected);
    EXPECT_FALSE(states.contains(State::connected));
    for (const auto& transport : transports) {
        EXPECT_FALSE(transport->isConnected()) << "a link was left open";
    }
    c.check(*this);
}

// Shared by cases where the first open fails: no replacement was made, and the connector still
// holds the transport it tried.
void keepsTheTransport(ReaderConnectorTest& t) {
    ASSERT_EQ(t.transports.size(), 1);
    EXPECT_EQ(t.connector->transport(), t.transports.at(0).get());
}

// Built during static initialisation and copies kConnectionError, so that constant has to stay
// above this table in the same source file.
const FailureCase kFailures[] = {
    {"TcpDoesNotOpen",
     QStringLiteral("KESTREL_LR"),
     [](FakeTransport& transport, qsizetype) { transport.setConnectResult(false); },
     false,
     {kConnectionError, QStringLiteral("Could not connect")},
     keepsTheTransport},
    {"SerialPermissionDenied",
     QStringLiteral("KESTREL_LR"),
     [](FakeTransport& transport, qsizetype) {
         transport.setConnectResult(false);
         transport.setConnectError(serialError(13));
     },
     false,
     {QStringLiteral("Permission denied: User must be part of the dialout group"),
      QStringLiteral("Could not connect")},
     [](ReaderConnectorTest& t) {
         // Unlike the other failed opens, this one drops the transport. The next connect()
         // therefore returns early, and the open count of transport 0 stays at 1.
         EXPECT_EQ(t.connector->transport(), nullptr);
         // Until settings are applied again, connecting shows nothing and changes nothing.
         t.states.clear();
         t.messages.messages.clear();
         QCoro::waitFor(t.connector->connect());
         EXPECT_TRUE(t.states.isEmpty());
         EXPECT_TRUE(t.messages.messages.isEmpty());
         EXPECT_EQ(t.transports.at(0)->connectCalls(), 1);
     }},
    {"SerialOtherOpenError",
     QStringLiteral("KESTREL_LR"),
     [](FakeTransport& transport, qsizetype) {
         // Set up like the case above except for the code, yet the transport is kept and no hint
         // is shown.
         transport.setConnectResult(false);
         transport.setConnectError(serialError(16));
     },
     false,
     {QStringLiteral("Could not connect")},
     keepsTheTransport},
    {"SerialPathNamesNoDevice",
     QStringLiteral("KESTREL_LR"),
     [](FakeTransport& transport, qsizetype) {
         // With badPath set, the error's own message is expected to be shown word for word,
         // followed by the general one.
         device::CommError error = serialError(2);
         error.message = QStringLiteral("No serial port at /dev/ttyX: the path does not exist");
         error.badPath = true;
         transport.setConnectResult(false);
         transport.setConnectError(error);
     },
     false,
     {QStringLiteral("No serial port at /dev/ttyX: the path does not exist"),
      QStringLiteral("Could not connect")},
     keepsTheTransport},
    {"HardwareNameNotInTheCatalogue",
     QStringLiteral("KESTREL_XR"),
     [](FakeTransport&, qsizetype) {},
     false,
     {QStringLiteral("Reader is not supported")},
     [](ReaderConnectorTest& t) {
         // Identification itself worked, so the second transport already exists when the name is
         // rejected. It must stay unopened, and the name must be gone from the device info.
         EXPECT_EQ(t.connector->reader(), nullptr);
         ASSERT_EQ(t.transports.size(), 2);
         EXPECT_EQ(t.transports.at(1)->connectCalls(), 0) << "the reader's link was opened";
         EXPECT_FALSE(t.deviceInfo.deviceInfo().hardwareName.has_value());
     }},
    {"ReaderDoesNotConnect",
     QStringLiteral("MINNOW_NFC"),
     [](FakeTransport& transport, qsizetype index) { transport.setConnectResult(index == 0); },
     false,
     {kConnectionError, QStringLiteral("Could not connect to reader")},
     [](ReaderConnectorTest& t) {
         // The reader object is still there after its link failed to open, although the state is
         // disconnected and the device info has been reset.
         EXPECT_NE(dynamic_cast<reader::ReaderMinnowNfc*>(t.connector->reader().get()), nullptr);
         EXPECT_FALSE(t.deviceInfo.deviceInfo().hardwareName.has_value());
     }},
    // The link breaks right after the names came in: identification succeeds, but the attempt
    // is over and no new link may be opened behind the operator's back.
    {"SocketErrorWhileIdentifying",
     QStringLiteral("KESTREL_LR"),
     [](FakeTransport&, qsizetype) {},
     true,
     {QStringLiteral("Lost connection to device")},
     [](ReaderConnectorTest& t) {
         EXPECT_EQ(t.connector->reader(), nullptr);
         ASSERT_EQ(t.transports.size(), 2);
         EXPECT_EQ(t.transports.at(1)->connectCalls(), 0);
         // The unopened replacement is the connector's current transport.
         EXPECT_EQ(t.connector->transport(), t.transports.at(1).get());
         EXPECT_FALSE(t.deviceInfo.deviceInfo().hardwareName.has_value());
     }},
};

INSTANTIATE_TEST_SUITE_P(Sequence, ReaderConnectorFailures, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             // googletest needs these names to be unique and made of letters,
                             // digits and underscores only, so a new case needs a name of that
                             // form.
                             return std::string(info.param.name);
                         });

TEST_F(ReaderConnectorTest, ASocketErrorWhileConnectedDisconnectsToAFreshTransport) {
    answerEveryTransportAs(QStringLiteral("KESTREL_LR"));
    connectReader();
    // Transport 1 is the live link. The error starts a disconnect that nobody awaits here, so
    // events are processed before the result is checked.
    transportAt(1).raiseSocketError(device::CommError{QStringLiteral("Connection reset"), 0, {}});
    QCoreApplication::processEvents();

    EXPECT_EQ(messages.errorTexts(), QStringList{kConnectionError});
    EXPECT_EQ(states, (QList<State>{State::disconnecting, State::disconnected}));
    EXPECT_EQ(connector->reader(), nullptr);
    EXPECT_FALSE(transportAt(1).isConnected());
    ASSERT_EQ(transports.size(), 3);
    EXPECT_EQ(connector->transport(), &transportAt(2));
}

TEST_F(ReaderConnectorTest, AFailedCloseStaysConnected) {
    answerEveryTransportAs(QStringLiteral("KESTREL_LR"));
    connectReader();
    // The close fails by exception, so the state goes to disconnecting and then back to connected
    // instead of on to disconnected.
    transportAt(1).setDisconnectThrows(true);

    QCoro::waitFor(connector->disconnect());

    EXPECT_EQ(messages.errorTexts(), QStringList{QStringLiteral("Could not disconnect...")});
    EXPECT_EQ(states, (QList<State>{State::disconnecting, State::connected}));
}

TEST(ReaderConnectorRegistry,
     OneConnectorOnTheRegistrysServicesLoadsItsSettingsAfterTheFirstFrame) {
    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    services::ReaderDeviceConnector* connector = registry.connectionProvider();
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(registry.connectionProvider(), connector);
    EXPECT_EQ(connector->connectionState(), State::disconnected);
    EXPECT_EQ(connector->reader(), nullptr);

    registry.applicationDirectoryProvider()->setApplicationTitle();
    const QString folder = registry.applicationDirectoryProvider()->applicationDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file name is appended without a separator, so the folder path has to end in a slash for
    // the file to land inside it.
    QFile file(folder + QStringLiteral("connection_settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTcp.toJsonText());
    file.close();
    // The settings are already on disk, but nothing is loaded until the first frame is reported
    // below.
    EXPECT_EQ(connector->transport(), nullptr);

    registry.frameSchedulerProvider()->frameDrawn();
    QCoreApplication::processEvents();

    EXPECT_EQ(connector->connectionSettings(), kTcp);
    // Here the registry's own transport factory is at work, not the fake one. qobject_cast gives
    // null for a null pointer too, so this also fails if no transport was made.
    EXPECT_NE(qobject_cast<device::TcpInterface*>(connector->transport()), nullptr);
}

}  // namespace
}  // namespace tagbench
