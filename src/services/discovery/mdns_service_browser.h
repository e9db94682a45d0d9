#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <memory>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>

#include "services/discovery/avahi_qt_poll.h"
#include "services/discovery/local_network_device.h"

namespace tagbench::services {

// One browsing run for a DNS-SD service type through the Avahi daemon: every instance found is
// resolved to its IPv4 address and port. The run ends once Avahi has reported all it knows for
// now and every resolution has finished (an instance whose host has no IPv4 address fails after
// Avahi's own resolver time-out), or after maxRunMs, whichever comes first.
class MdnsServiceBrowser : public QObject {
    Q_OBJECT
public:
    enum class Outcome { running, completed, daemonUnavailable, failed };

    static constexpr int maxRunMs = 15000;

    explicit MdnsServiceBrowser(QString serviceType, QObject* parent = nullptr);
    ~MdnsServiceBrowser() override;

    // Emits serviceResolved for every address found and finished exactly once, never from
    // inside this call.
    void start();

    Outcome outcome() const { return m_outcome; }
    QString errorText() const { return m_errorText; }

signals:
    void serviceResolved(const tagbench::services::LocalNetworkDevice& device);
    void finished();

private:
    static void onClientState(AvahiClient* client, AvahiClientState state, void* self);
    static void onBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interface,
                         AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                         const char* type, const char* domain, AvahiLookupResultFlags flags,
                         void* self);
    static void onResolve(AvahiServiceResolver* resolver, AvahiIfIndex interface,
                          AvahiProtocol protocol, AvahiResolverEvent event, const char* name,
                          const char* type, const char* domain, const char* hostName,
                          const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                          AvahiLookupResultFlags flags, void* self);

    void fail(Outcome outcome, const QString& text);
    void finishWhenDone();
    void finish(Outcome outcome);
    void release();

    QString m_serviceType;
    AvahiQtPoll m_poll;
    AvahiClient* m_client = nullptr;
    AvahiServiceBrowser* m_browser = nullptr;
    QSet<AvahiServiceResolver*> m_resolvers;
    bool m_browsingDone = false;
    Outcome m_outcome = Outcome::running;
    QString m_errorText;
    QTimer m_deadline;
};

}  // namespace tagbench::services
