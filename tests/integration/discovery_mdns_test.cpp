// Network discovery through a real Avahi daemon, with readers announced from a second network
// namespace.
#include <gtest/gtest.h>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "services/discovery/network_device_provider.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "support/mdns_namespaces.h"
#include "support/recording_message_area.h"

namespace tagbench {
namespace {

using test::AnnouncedService;
using test::MdnsNamespaces;

// Builds the full service name that the provider is expected to report as a device's name: "Reader
// Two" becomes "Reader Two._orvanto-ascii._tcp.local".
QString fullName(const char* instance) {
    return QString::fromLatin1(instance) + QStringLiteral("._orvanto-ascii._tcp.local");
}

TEST(MdnsDiscovery, FindsEachReaderOnceByAddressAndPort) {
    MdnsNamespaces network;
    TAGBENCH_REQUIRE_MDNS_NAMESPACES(network);
    const QByteArray previousBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Must be set before the provider is constructed, because construction already starts a scan
    // over the system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", network.busAddress());
    const QString reader = QString::fromLatin1(MdnsNamespaces::readerAddress);

    // Four announcements must come down to two devices: both "Reader One" entries share one
    // address and port 10001, "Reader Two" differs by port 10002, and the entry on 10003 must not
    // be listed.
    const QString announced = network.announce({
        {QStringLiteral("Reader One"), 10001, QStringLiteral("reader-one")},
        {QStringLiteral("Reader Two"), 10002, QStringLiteral("reader-one")},
        {QStringLiteral("Reader One Again"), 10001, QStringLiteral("reader-one")},
        {QStringLiteral("Reader Without Address"), 10003, QStringLiteral("nowhere"), false},
    });
    ASSERT_TRUE(announced.isEmpty()) << announced.toStdString();

    services::SnackBarStateNotifier snackBar;
    test::RecordingMessageArea messages(snackBar);
    // The daemon is not up yet: the first scan fails cleanly and a later one works.
    services::NetworkDeviceProvider provider(&snackBar);
    // Nothing here has asked for a scan, so this waits for the one begun by the constructor,
    // running the event loop meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.isScanning(); }, 5000));
    EXPECT_EQ(messages.errorTexts(),
              QStringList{"Network discovery is unavailable: the Avahi daemon is not running"});
    // Cleared so that the later check for no messages covers the second scan alone.
    messages.messages.clear();

    const QString started = network.startDaemon();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    QCoro::waitFor(provider.scanMulticastDns());

    EXPECT_FALSE(provider.isScanning());
    EXPECT_TRUE(messages.messages.isEmpty());
    const QList<services::LocalNetworkDevice> found = provider.localNetworkDevices();
    ASSERT_EQ(found.size(), 2) << [&] {
        QString all;
        for (const services::LocalNetworkDevice& d : found) {
            all += d.toString() + u' ';
        }
        return all.toStdString();
    }();
    // The name stays empty because device equality leaves it out: this value must match a found
    // entry that does carry a name.
    const services::LocalNetworkDevice first{{}, reader, 10001};
    const services::LocalNetworkDevice second{{}, reader, 10002};
    ASSERT_TRUE(found.contains(first));
    ASSERT_TRUE(found.contains(second));
    // Either announcement on port 10001 may be the one that is kept, so both names are accepted.
    const QString firstName = found.at(found.indexOf(first)).name;
    EXPECT_TRUE(firstName == fullName("Reader One") || firstName == fullName("Reader One Again"))
        << firstName.toStdString();
    EXPECT_EQ(found.at(found.indexOf(second)).name, fullName("Reader Two"));

    qputenv("DBUS_SYSTEM_BUS_ADDRESS", previousBus);
}

}  // namespace
}  // namespace tagbench
