#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace tagbench::test {

// A service to announce by mDNS. A host without an address gets no A record.
struct AnnouncedService {
    QString instance;
    int port = 0;
    QString host;
    bool withAddress = true;
};

// A private mDNS network for a test: two network namespaces joined by a veth pair. The "client"
// side runs its own system bus and Avahi daemon (in a private mount and PID namespace, so nothing
// of them is visible outside and all of them end with the test); the "reader" side announces
// services. The test process reaches the daemon through the bus address; no packet leaves the
// two namespaces. Needs root.
class MdnsNamespaces {
public:
    static constexpr const char* readerAddress = "10.231.7.2";

    // Empty when namespaces can be made here, else why not.
    static QString unavailableReason();

    MdnsNamespaces();
    ~MdnsNamespaces();
    MdnsNamespaces(const MdnsNamespaces&) = delete;
    MdnsNamespaces& operator=(const MdnsNamespaces&) = delete;

    // Why the namespaces could not be made (then the test skips), else empty.
    const QString& setupError() const { return m_setupError; }
    // For DBUS_SYSTEM_BUS_ADDRESS: the bus of the client side (nobody listens before startDaemon).
    QByteArray busAddress() const;

    // Starts the bus and the Avahi daemon on the client side; returns an error text or empty.
    QString startDaemon();
    // Announces the services from the reader side at readerAddress; returns an error or empty.
    QString announce(const QList<AnnouncedService>& services);

private:
    static QString run(const QStringList& arguments);
    static QString waitForReady(QProcess& process, const char* what);
    void stop(std::unique_ptr<QProcess>& process);

    QString m_clientNamespace;
    QString m_readerNamespace;
    QString m_setupError;
    bool m_clientMade = false;
    bool m_readerMade = false;
    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_daemon;
    std::unique_ptr<QProcess> m_announcer;
};

}  // namespace tagbench::test

// Skips the current test when network namespaces cannot be made here.
#define TAGBENCH_REQUIRE_MDNS_NAMESPACES(namespaces)                                  \
    do {                                                                              \
        const QString reason = ::tagbench::test::MdnsNamespaces::unavailableReason(); \
        if (!reason.isEmpty()) {                                                      \
            GTEST_SKIP() << reason.toStdString();                                     \
        }                                                                             \
        if (!(namespaces).setupError().isEmpty()) {                                   \
            GTEST_SKIP() << (namespaces).setupError().toStdString();                  \
        }                                                                             \
    } while (false)
