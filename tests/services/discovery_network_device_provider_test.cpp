/*
 * Checks how the search for network readers behaves on a machine without the Avahi daemon, and
 * when two found devices count as the same one. A global environment redirects the system bus
 * address before the first test, so a scan fails alike on every machine. The provider starts its
 * first scan when it is constructed and reports the failure through the snack bar, where a
 * recording area collects it. A further scan is then requested from the same provider to show that
 * a failure does not block it.
 */
#include <gtest/gtest.h>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "services/discovery/network_device_provider.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "support/recording_message_area.h"

namespace tagbench {
namespace {

const QString kUnavailable =
    QStringLiteral("Network discovery is unavailable: the Avahi daemon is not running");

// The system bus address points at a socket nobody listens on, as on a machine without the
// Avahi daemon. The bus library reads it once per process, so it is set before any test runs.
class NoAvahiDaemon : public testing::Environment {
public:
    // Only the path is made up here; no socket is created in the folder, so connecting to the bus
    // fails.
    void SetUp() override {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS",
                QByteArray("unix:path=") + m_folder.filePath(QStringLiteral("bus")).toUtf8());
    }

private:
    QTemporaryDir m_folder;
};

// The registration runs during static initialization, ahead of the test run. GoogleTest takes
// ownership of the environment, so it must not be deleted here.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new NoAvahiDaemon);

TEST(NetworkDeviceProvider, MissingDaemonEndsTheScanWithOneLineAndAllowsAnother) {
    services::SnackBarStateNotifier snackBar;
    test::RecordingMessageArea messages(snackBar);

    // The recorder is set up first because the provider starts scanning in its constructor and
    // that scan's error has to be caught too.
    services::NetworkDeviceProvider provider(&snackBar);
    EXPECT_TRUE(provider.isScanning()) << "the first scan starts with the service";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.isScanning(); }, 5000));
    EXPECT_EQ(messages.errorTexts(), QStringList{kUnavailable});
    EXPECT_TRUE(provider.localNetworkDevices().isEmpty());

    // The connection is made after the first scan has ended, so the list holds only the second
    // scan's changes: true at its start, false at its end.
    QList<bool> scanningSeen;
    QObject::connect(&provider, &services::NetworkDeviceProvider::changed, &provider,
                     [&] { scanningSeen << provider.isScanning(); });
    QCoro::waitFor(provider.scanMulticastDns());

    EXPECT_EQ(scanningSeen, (QList<bool>{true, false}));
    EXPECT_EQ(messages.errorTexts(), (QStringList{kUnavailable, kUnavailable}));
}

TEST(LocalNetworkDevice, SameReaderByAddressAndPortOnly) {
    const services::LocalNetworkDevice a{QStringLiteral("A"), QStringLiteral("10.0.0.1"), 10001};
    const services::LocalNetworkDevice renamed{QStringLiteral("B"), QStringLiteral("10.0.0.1"),
                                               10001};
    const services::LocalNetworkDevice otherPort{QStringLiteral("A"), QStringLiteral("10.0.0.1"),
                                                 10002};
    const services::LocalNetworkDevice otherAddress{QStringLiteral("A"),
                                                    QStringLiteral("10.0.0.10"), 1};

    EXPECT_EQ(a, renamed);
    // Equal devices must have equal hashes, or the set below could keep both a and renamed.
    EXPECT_EQ(qHash(a), qHash(renamed));
    EXPECT_FALSE(a == otherPort);
    EXPECT_FALSE(a == otherAddress);
    const QSet<services::LocalNetworkDevice> set{a, renamed, otherPort, otherAddress};
    // Four devices go in and three remain, because renamed falls together with a.
    EXPECT_EQ(set.size(), 3);
    EXPECT_EQ(a.toString(), QStringLiteral("{name: A, ipAddress: 10.0.0.1, ipPort: 10001}"));
}

}  // namespace
}  // namespace tagbench
