/*
 * Publishes one TCP service through the Avahi client library and renames it when the name is
 * taken. start() creates the poll and the client; from then on state callbacks drive the work: a
 * running client leads to publish(), and a collision on the network leads to a reset, a new name
 * and another publish(). The entry group is created once and reused, and whether it is empty tells
 * publish() if there is anything to do.
 */
#include "avahi_announcer.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <cstdio>

namespace tagbench::sim {

namespace {

void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

AvahiAnnouncer::AvahiAnnouncer(QByteArray instanceName, quint16 port)
    : m_name(std::move(instanceName)), m_port(port) {}

AvahiAnnouncer::~AvahiAnnouncer() {
    // The poll thread is stopped first so that no callback runs while the client is freed. The
    // poll object goes last because the client was built on it.
    if (m_poll != nullptr) {
        avahi_threaded_poll_stop(m_poll);
    }
    if (m_client != nullptr) {
        avahi_client_free(m_client);  // frees the group as well
    }
    if (m_poll != nullptr) {
        avahi_threaded_poll_free(m_poll);
    }
}

void AvahiAnnouncer::start() {
    m_poll = avahi_threaded_poll_new();
    if (m_poll == nullptr) {
        say("Not announcing: cannot start the Avahi poll thread");
        return;
    }
    int error = 0;
    // The client callback may run inside avahi_client_new(), before m_client is set; it uses the
    // client handle it is given.
    m_client = avahi_client_new(
        avahi_threaded_poll_get(m_poll), static_cast<AvahiClientFlags>(0),
        [](AvahiClient* client, AvahiClientState state, void* self) {
            onClientState(client, state, self);
        },
        this, &error);
    if (m_client == nullptr) {
        say(QByteArray("Not announcing: Avahi daemon not reachable (") + avahi_strerror(error) +
            ")");
        return;
    }
    // The thread starts only once the client exists, so a callback made inside avahi_client_new()
    // does not run alongside it.
    avahi_threaded_poll_start(m_poll);
}

void AvahiAnnouncer::onClientState(AvahiClient* client, int state, void* self) {
    auto* announcer = static_cast<AvahiAnnouncer*>(self);
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            announcer->publish(client);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The daemon's host name is not settled in these states. Emptying the group lets
            // publish() add the service again on the next running state.
            if (announcer->m_group != nullptr) {
                avahi_entry_group_reset(announcer->m_group);
            }
            break;
        case AVAHI_CLIENT_FAILURE:
            say(QByteArray("Announcement stopped: ") + avahi_strerror(avahi_client_errno(client)));
            break;
        default:
            break;
    }
}

void AvahiAnnouncer::onGroupState(AvahiEntryGroup* group, int state, void* self) {
    auto* announcer = static_cast<AvahiAnnouncer*>(self);
    switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            say("Announced as \"" + announcer->m_name + "\" (" + kServiceType + ")");
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            // The reset must come before publish(), which returns at once for a group that still
            // has entries.
            avahi_entry_group_reset(group);
            announcer->rename();
            announcer->publish(avahi_entry_group_get_client(group));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            say(QByteArray("Announcement failed: ") +
                avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
            break;
        default:
            break;
    }
}

// Avahi derives the next name, for example "Reader" to "Reader #2". The returned string is copied
// into m_name and must then be released with avahi_free().
void AvahiAnnouncer::rename() {
    char* next = avahi_alternative_service_name(m_name.constData());
    m_name = next;
    avahi_free(next);
}

void AvahiAnnouncer::publish(AvahiClient* client) {
    if (m_group == nullptr) {
        m_group = avahi_entry_group_new(
            client,
            [](AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
                onGroupState(group, state, self);
            },
            this);
        if (m_group == nullptr) {
            say(QByteArray("Announcement failed: ") + avahi_strerror(avahi_client_errno(client)));
            return;
        }
    }
    // Entries are already in place, so a repeated running state does not add the service twice.
    if (!avahi_entry_group_is_empty(m_group)) {
        return;
    }
    for (;;) {
        const int result = avahi_entry_group_add_service(
            m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, static_cast<AvahiPublishFlags>(0),
            m_name.constData(), kServiceType, nullptr, nullptr, m_port, nullptr);
        // This collision is with a name known to the local daemon and is reported at once; one
        // found on the network arrives later through onGroupState().
        if (result == AVAHI_ERR_COLLISION) {
            rename();
            continue;
        }
        // If adding failed, the commit is skipped and its error takes the same path as a failed
        // commit.
        const int committed = result < 0 ? result : avahi_entry_group_commit(m_group);
        if (committed < 0) {
            say(QByteArray("Announcement failed: ") + avahi_strerror(committed));
        }
        return;
    }
}

}  // namespace tagbench::sim
