// The settings half of the connector: applying, saving and loading connection settings, and
// identification of the device of a connection attempt.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "device/comm/serial_interface.h"
#include "device/comm/tcp_interface.h"
#include "services/connection/default_device_connector.h"
#include "services/connection/deferred_delete.h"
#include "services/connection/device_info_notifier.h"
#include "services/frame/application_directory_notifier.h"
#include "services/frame/frame_scheduler.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "support/fake_transport.h"
#include "support/hostile_files.h"
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"

namespace tagbench {
namespace {

using test::FakeTransport;

// Stands in for the reader connector: opens the device of an attempt and records disconnects.
class TestConnector final : public services::DefaultDeviceConnector {
public:
    using services::DefaultDeviceConnector::DefaultDeviceConnector;

    // Needs setConnectionSettings() to have made the transport already, so a test applies settings
    // first. The state stays at connecting when this returns, so a following identify() runs
    // inside an attempt.
    QCoro::Task<void> connect() override {
        m_connectionState = services::DeviceConnectionState::connecting;
        m_device = makeDevice(transport());
        co_await m_device->connect({}, [](const QString&) {});
    }
    // Drops the device before the state turns to disconnected. The argument is ignored, and the
    // counter is what the tests read to learn whether a failed identification ended the
    // connection.
    QCoro::Task<void> disconnect(bool) override {
        ++disconnects;
        m_device.reset();
        m_connectionState = services::DeviceConnectionState::disconnected;
        co_return;
    }
    // Puts the connector into a state without an attempt behind it, so no device is made and no
    // changed signal comes from here.
    void setState(services::DeviceConnectionState state) { m_connectionState = state; }

    int disconnects = 0;
};

// Holds the services that a connector points to, on a temporary documents folder. Each test makes
// its own connector as a local, which goes away before the fixture does; a connector kept longer
// would point to destroyed services.
class ConnectorFixture : public testing::Test {
protected:
    ConnectorFixture() { directory.setApplicationTitle(); }

    // Without a factory the connector picks the transport itself, such as a TcpInterface for kTcp.
    // A test that needs scripted answers passes a factory that returns its own transport.
    std::unique_ptr<TestConnector> makeConnector(
        services::DefaultDeviceConnector::TransportFactory transports = {}) {
        return std::make_unique<TestConnector>(
            services::DefaultDeviceConnector::Services{&snackBar, &directory, &deviceInfo, &frames},
            [](device::CommInterface* transport) {
                return services::makeDeferredShared<device::GenericDevice>(transport);
            },
            std::move(transports));
    }

    QString settingsPath() const {
        return documents.documents() + QStringLiteral("/TagBench-3/connection_settings.json");
    }

    // The ASSERT macros need a void function and leave just this helper; the calling test goes on,
    // already marked as failed. WriteOnly cuts an existing file to zero, so a loop can write one
    // case after another.
    void writeSettingsFile(const QByteArray& content) const {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath()).path()));
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Gives an empty array both for an empty file and for one that cannot be opened. A test that
    // must tell these apart asks QFileInfo::exists().
    QByteArray readSettingsFile() const {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the callbacks waiting for the first frame and lets the detached load finish.
    void drawFirstFrame() {
        frames.frameDrawn();
        QCoreApplication::processEvents();
    }

    // Members are built in this order and destroyed in reverse: the temporary folder outlives the
    // notifiers, and snackBar has to stand before messages, which is constructed from it.
    test::TemporaryDocuments documents;
    services::SnackBarStateNotifier snackBar;
    test::RecordingMessageArea messages{snackBar};
    services::ApplicationDirectoryNotifier directory;
    services::DeviceInfoNotifier deviceInfo;
    services::FrameScheduler frames;
};

const services::ConnectionSettings kSerial{device::ConnectionType::serial, std::nullopt,
                                           std::nullopt, QStringLiteral("/dev/ttyUSB7"), 115200};
const services::ConnectionSettings kTcp{device::ConnectionType::tcp, QStringLiteral("127.0.0.1"),
                                        10001, std::nullopt, 115200};

TEST_F(ConnectorFixture, NewTransportIsInPlaceWhenTheCallReturns) {
    auto connector = makeConnector();
    QSignalSpy changes(connector.get(), &services::DeviceConnector::changed);

    // The task is not awaited yet. A QCoro task starts running at the call, and the checks below
    // need the transport to be replaced before its first suspension.
    auto pending = connector->setConnectionSettings(kTcp);
    auto* tcp = qobject_cast<device::TcpInterface*>(connector->transport());
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->settings(), device::TcpSettings(QStringLiteral("127.0.0.1"), 10001));
    EXPECT_GE(changes.count(), 1);
    QCoro::waitFor(std::move(pending));

    QCoro::waitFor(connector->setConnectionSettings(kSerial));
    auto* serial = qobject_cast<device::SerialInterface*>(connector->transport());
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->settings(), device::SerialSettings(QStringLiteral("/dev/ttyUSB7"), 115200));
    EXPECT_EQ(serial->settings().dataBits, 8);
    EXPECT_EQ(serial->settings().parity, -1);
    EXPECT_EQ(serial->settings().stopBits, 1);
}

TEST_F(ConnectorFixture, SettingsWithoutUsableAddressKeepThePreviousTransport) {
    auto connector = makeConnector();
    QCoro::waitFor(connector->setConnectionSettings(kTcp, false));
    device::CommInterface* previous = connector->transport();
    ASSERT_NE(previous, nullptr);

    // Each case lacks what its type needs: TCP without a port, TCP without an address, serial
    // without a serial port. Fields of the other type are filled in the last two and must not
    // stand in for the missing one.
    const services::ConnectionSettings cases[] = {
        {device::ConnectionType::tcp, QStringLiteral("10.0.0.9"), std::nullopt, std::nullopt,
         115200},
        {device::ConnectionType::tcp, std::nullopt, 10001, QStringLiteral("/dev/ttyUSB0"), 115200},
        {device::ConnectionType::serial, QStringLiteral("10.0.0.9"), 10001, std::nullopt, 115200},
    };
    for (const services::ConnectionSettings& settings : cases) {
        QCoro::waitFor(connector->setConnectionSettings(settings, false));
        EXPECT_EQ(connector->transport(), previous) << settings.toString().toStdString();
        // The settings are taken over even though they give no new transport, so after this call
        // the transport and the stored settings can describe different connections.
        EXPECT_EQ(connector->connectionSettings(), settings);
    }
}

TEST_F(ConnectorFixture, SavingWritesTheFileInItsFolder) {
    auto connector = makeConnector();
    QCoro::waitFor(connector->setConnectionSettings(kSerial));
    EXPECT_EQ(readSettingsFile(),
              R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"/dev/ttyUSB7",)"
              R"("baudrate":115200})");

    // The second argument turns saving off, so the TCP settings apply in memory while the file
    // still names the serial port.
    QCoro::waitFor(connector->setConnectionSettings(kTcp, false));
    EXPECT_TRUE(readSettingsFile().contains("/dev/ttyUSB7")) << "saved without being asked";
}

TEST_F(ConnectorFixture, SavingReplacesTheFileInsteadOfRewritingIt) {
    auto connector = makeConnector();
    QCoro::waitFor(connector->setConnectionSettings(kTcp));
    const QByteArray first = readSettingsFile();
    // A reader of the old file keeps seeing all of it: the new one comes in by rename.
    QFile oldFile(settingsPath());
    // The handle has to be opened before the second save. After a rename it still refers to the
    // replaced file; writing in place would change what it reads.
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));

    QCoro::waitFor(connector->setConnectionSettings(kSerial));

    EXPECT_EQ(oldFile.readAll(), first);
    EXPECT_EQ(readSettingsFile(), kSerial.toJsonText());
    EXPECT_EQ(QDir(QFileInfo(settingsPath()).path()).entryList(QDir::Files),
              QStringList{"connection_settings.json"});
}

TEST_F(ConnectorFixture, SavingOverASymlinkReplacesItAndLeavesItsTargetAlone) {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not yours");
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath()).path()));
    // Saving through a plain open would follow this link and overwrite the file behind it. A
    // rename replaces the link itself.
    ASSERT_TRUE(QFile::link(victim, settingsPath()));

    auto connector = makeConnector();
    QCoro::waitFor(connector->setConnectionSettings(kSerial));

    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "not yours");
    EXPECT_FALSE(QFileInfo(settingsPath()).isSymLink());
    EXPECT_EQ(readSettingsFile(), kSerial.toJsonText());
}

TEST_F(ConnectorFixture, LoadsAfterTheFirstFrameWithoutRewritingTheFile) {
    // The spaces and line breaks differ from the compact form that saving writes, so a save after
    // loading would show up as changed bytes.
    const QByteArray stored =
        "{ \"connType\": 1, \"ipAddr\": null, \"ipPort\": null,\n"
        "  \"serialPort\": \"/dev/ttyUSB3\", \"baudrate\": 115200 }\n";
    writeSettingsFile(stored);
    auto connector = makeConnector();
    EXPECT_FALSE(connector->connectionSettings().has_value());

    drawFirstFrame();

    auto* serial = qobject_cast<device::SerialInterface*>(connector->transport());
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->settings(), device::SerialSettings(QStringLiteral("/dev/ttyUSB3"), 115200));
    EXPECT_EQ(readSettingsFile(), stored);
}

TEST_F(ConnectorFixture, MalformedFileIsIgnoredAsAWhole) {
    // Some of these texts hold usable fields, such as a serial port next to a null rate, and still
    // nothing may be taken from them. The last one has a port above 65535.
    const QByteArray cases[] = {
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"/dev/ttyUSB0","baudrate":null})",
        R"({"connType":1,"serialPort":"/dev/ttyUSB0",)",
        R"([1,null,null,"/dev/ttyUSB0",115200])",
        "",
        // Deep nesting followed by another key once crashed the program while it started.
        "{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + ",\"b\":0}",
        R"({"connType":0,"ipAddr":"10.0.0.1","ipPort":70000,"serialPort":null,"baudrate":0})",
    };
    for (const QByteArray& content : cases) {
        writeSettingsFile(content);
        auto connector = makeConnector();
        QCoro::waitFor(connector->loadConnectionSettings());
        EXPECT_FALSE(connector->connectionSettings().has_value()) << content.left(80).constData();
        EXPECT_EQ(connector->transport(), nullptr) << content.left(80).constData();
        EXPECT_EQ(readSettingsFile(), content);
    }
}

TEST_F(ConnectorFixture, OnlyARegularFileIsLoadedAndAFifoNeverBlocksTheStart) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath()).path()));
    QTemporaryDir elsewhere;
    const QString stored = elsewhere.filePath(QStringLiteral("stored.json"));
    ASSERT_TRUE(test::writeFile(stored, kSerial.toJsonText()));
    const QString fifo = test::makeFifo(elsewhere, QStringLiteral("fifo"));
    ASSERT_FALSE(fifo.isEmpty());
    const struct {
        const char* name;
        QString target;
        bool loaded;
    } cases[] = {
        {"link to a regular file", stored, true},
        // Opened plainly, a FIFO without a writer would hold the program's thread for ever.
        {"link to a FIFO", fifo, false},
        {"link to a device without end", QStringLiteral("/dev/zero"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QFile::link() does not replace an existing name, so the link of the previous case has to
        // go first. Removing a link leaves its target in place, and on the first pass there is
        // nothing to remove.
        QFile::remove(settingsPath());
        ASSERT_TRUE(QFile::link(c.target, settingsPath()));
        auto connector = makeConnector();
        QCoro::waitFor(connector->loadConnectionSettings());
        EXPECT_EQ(connector->connectionSettings().has_value(), c.loaded);
    }
}

TEST_F(ConnectorFixture, MissingFileLeavesTheConnectorWithoutSettings) {
    auto connector = makeConnector();
    drawFirstFrame();
    EXPECT_FALSE(connector->connectionSettings().has_value());
    EXPECT_EQ(connector->transport(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
}

TEST_F(ConnectorFixture, IdentificationPublishesFormattedNamesAndVersions) {
    auto transport = std::make_shared<FakeTransport>();
    // The answer is injected while the written signal is being delivered. The lambda keeps a raw
    // pointer because a shared one, stored in a connection of the transport itself, would keep the
    // transport alive for good.
    QObject::connect(transport.get(), &FakeTransport::written, transport.get(),
                     [t = transport.get()](const QByteArray& bytes) {
                         // An ERROR answer to this command must not make identification fail; the
                         // names come from the answer to ATI.
                         if (bytes == "WAK 5E70\r") {
                             t->inject("ERROR\r\n");
                         } else if (bytes == "ATI\r") {
                             t->inject("+SW: TAGFW 0102\r\n+HW: KESTREL_LR AB0305\r\nOK\r\n");
                         }
                     });
    auto connector =
        makeConnector([transport](const services::ConnectionSettings&) { return transport; });
    QCoro::waitFor(connector->setConnectionSettings(kTcp, false));
    QCoro::waitFor(connector->connect());
    QList<bool> identifyingSeen;
    // Connected after connect(), so the list holds just the changes made by identify(): one when
    // it begins and one when it ends.
    QObject::connect(connector.get(), &services::DeviceConnector::changed, connector.get(),
                     [&] { identifyingSeen << connector->isIdentifying(); });

    EXPECT_TRUE(QCoro::waitFor(connector->identify()));

    EXPECT_EQ(identifyingSeen, (QList<bool>{true, false}));
    const device::DeviceInfo& info = deviceInfo.deviceInfo();
    // Versions are formatted from pairs of digits without leading zeros: 0102 becomes 1.2, and
    // AB0305 becomes 3.5 with its letters moved behind it, 3.5-AB.
    EXPECT_EQ(info.firmwareName, QStringLiteral("TAGFW"));
    EXPECT_EQ(info.firmwareVersion, QStringLiteral("1.2"));
    EXPECT_EQ(info.hardwareName, QStringLiteral("KESTREL_LR"));
    EXPECT_EQ(info.hardwareVersion, QStringLiteral("3.5-AB"));
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(connector->disconnects, 0);
}

TEST_F(ConnectorFixture, FailedIdentificationDisconnectsOnlyDuringAConnection) {
    struct Case {
        services::DeviceConnectionState state;
        bool reports;
    };
    const Case cases[] = {{services::DeviceConnectionState::connecting, true},
                          {services::DeviceConnectionState::connected, true},
                          {services::DeviceConnectionState::disconnecting, false},
                          {services::DeviceConnectionState::disconnected, false}};
    for (const Case& c : cases) {
        // Without a device of an attempt identification fails at once.
        auto connector = makeConnector();
        connector->setState(c.state);
        // The recorder belongs to the fixture and would still hold the texts of the previous case,
        // while the fresh connector starts with a disconnect count of zero.
        messages.messages.clear();

        EXPECT_FALSE(QCoro::waitFor(connector->identify()));

        EXPECT_FALSE(connector->isIdentifying());
        // A failure while connecting or connected gives one message and one disconnect. When the
        // connection is already ending or gone, it stays silent.
        EXPECT_EQ(connector->disconnects, c.reports ? 1 : 0) << int(c.state);
        EXPECT_EQ(messages.errorTexts(),
                  c.reports ? QStringList{"Could not get device information. Disconnecting..."}
                            : QStringList{})
            << int(c.state);
    }
}

}  // namespace
}  // namespace tagbench
