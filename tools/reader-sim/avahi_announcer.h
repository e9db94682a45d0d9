#pragma once

#include <QByteArray>

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;

namespace tagbench::sim {

// Registers the TCP service with the system's Avahi daemon. Avahi's callbacks run on its own
// poll thread; they touch nothing but this object's Avahi handles and standard output.
class AvahiAnnouncer {
public:
    AvahiAnnouncer(QByteArray instanceName, quint16 port);
    ~AvahiAnnouncer();
    AvahiAnnouncer(const AvahiAnnouncer&) = delete;
    AvahiAnnouncer& operator=(const AvahiAnnouncer&) = delete;

    // Without a reachable daemon this prints one line and announces nothing.
    void start();

    static constexpr const char* kServiceType = "_orvanto-ascii._tcp";

private:
    static void onClientState(AvahiClient* client, int state, void* self);
    static void onGroupState(AvahiEntryGroup* group, int state, void* self);
    void publish(AvahiClient* client);
    void rename();

    QByteArray m_name;
    quint16 m_port;
    AvahiThreadedPoll* m_poll = nullptr;
    AvahiClient* m_client = nullptr;
    AvahiEntryGroup* m_group = nullptr;
};

}  // namespace tagbench::sim
