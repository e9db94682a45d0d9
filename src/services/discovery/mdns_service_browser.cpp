/*
 * Runs one browse limited in time: start() opens an Avahi client and a service browser, each
 * announced service gets its own resolver, and IPv4 addresses found go out through
 * serviceResolved. The run ends when the browser has reported what it knows and no resolver is
 * pending, at the deadline, or on a failure. These endings meet in finish(), which settles the
 * outcome once and leaves the freeing and the finished signal to a queued call. The static
 * callbacks get the object back through their last argument.
 */
#include "services/discovery/mdns_service_browser.h"

#include <QLoggingCategory>
#include <utility>

#include <avahi-common/error.h>

namespace tagbench::services {

Q_LOGGING_CATEGORY(lcMdns, "tagbench.discovery.mdns")

MdnsServiceBrowser::MdnsServiceBrowser(QString serviceType, QObject* parent)
    : QObject(parent), m_serviceType(std::move(serviceType)) {
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, this, [this] {
        // Reaching the limit counts as completed, because the readers found so far have already
        // been announced one by one.
        qCInfo(lcMdns) << "Browsing ends at its time limit";
        finish(Outcome::completed);
    });
}

// Covers a browser destroyed in mid-run. A queued end still waiting is discarded by Qt along with
// the object.
MdnsServiceBrowser::~MdnsServiceBrowser() {
    release();
}

void MdnsServiceBrowser::start() {
    int error = 0;
    m_client = avahi_client_new(m_poll.poll(), AvahiClientFlags(0),
                                &MdnsServiceBrowser::onClientState, this, &error);
    // Without a client there is nothing to ask for the error, so the code comes from the variable
    // passed in; later failures ask the client.
    if (!m_client) {
        fail(error == AVAHI_ERR_NO_DAEMON ? Outcome::daemonUnavailable : Outcome::failed,
             QString::fromUtf8(avahi_strerror(error)));
        return;
    }
    m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                          m_serviceType.toUtf8().constData(), nullptr,
                                          AvahiLookupFlags(0), &MdnsServiceBrowser::onBrowse, this);
    if (!m_browser) {
        fail(Outcome::failed, QString::fromUtf8(avahi_strerror(avahi_client_errno(m_client))));
        return;
    }
    m_deadline.start(maxRunMs);
}

void MdnsServiceBrowser::onClientState(AvahiClient* client, AvahiClientState state, void* self) {
    auto* browser = static_cast<MdnsServiceBrowser*>(self);
    if (state == AVAHI_CLIENT_FAILURE && browser->m_outcome == Outcome::running) {
        // Uses the client handed in: Avahi can call this from inside avahi_client_new, before
        // m_client is assigned.
        browser->fail(Outcome::failed,
                      QString::fromUtf8(avahi_strerror(avahi_client_errno(client))));
    }
}

void MdnsServiceBrowser::onBrowse(AvahiServiceBrowser*, AvahiIfIndex interface,
                                  AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                                  const char* type, const char* domain, AvahiLookupResultFlags,
                                  void* self) {
    auto* browser = static_cast<MdnsServiceBrowser*>(self);
    // Events can still arrive between finish() and the queued release(); they must not start new
    // resolvers.
    if (browser->m_outcome != Outcome::running) {
        return;
    }
    switch (event) {
        // Avahi reports a service for each interface and protocol it is seen on, so the same
        // reader can be resolved more than once.
        case AVAHI_BROWSER_NEW: {
            // Only IPv4 addresses are asked for: a host without one is not a usable reader.
            AvahiServiceResolver* resolver = avahi_service_resolver_new(
                browser->m_client, interface, protocol, name, type, domain, AVAHI_PROTO_INET,
                AvahiLookupFlags(0), &MdnsServiceBrowser::onResolve, browser);
            // Only a resolver that exists joins the set. One that could not be made is skipped and
            // does not hold up the end.
            if (resolver) {
                browser->m_resolvers.insert(resolver);
            } else {
                qCWarning(lcMdns) << "Could not resolve" << name << ":"
                                  << avahi_strerror(avahi_client_errno(browser->m_client));
            }
            break;
        }
        case AVAHI_BROWSER_ALL_FOR_NOW:
            // Resolvers may still be pending here, in which case the last of them to answer ends
            // the run.
            browser->m_browsingDone = true;
            browser->finishWhenDone();
            break;
        case AVAHI_BROWSER_FAILURE:
            browser->fail(Outcome::failed,
                          QString::fromUtf8(avahi_strerror(avahi_client_errno(browser->m_client))));
            break;
        case AVAHI_BROWSER_REMOVE:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
    }
}

void MdnsServiceBrowser::onResolve(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                                   AvahiResolverEvent event, const char* name, const char* type,
                                   const char* domain, const char*, const AvahiAddress* address,
                                   uint16_t port, AvahiStringList*, AvahiLookupResultFlags,
                                   void* self) {
    auto* browser = static_cast<MdnsServiceBrowser*>(self);
    // The address is a union, so its protocol is checked before it is taken as IPv4.
    if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET) {
        char text[AVAHI_ADDRESS_STR_MAX];
        avahi_address_snprint(text, sizeof text, address);
        const QString fullName = QString::fromUtf8(name) + QLatin1Char('.') +
                                 QString::fromUtf8(type) + QLatin1Char('.') +
                                 QString::fromUtf8(domain);
        emit browser->serviceResolved(
            LocalNetworkDevice{fullName, QString::fromLatin1(text), int(port)});
    } else if (event == AVAHI_RESOLVER_FAILURE) {
        qCInfo(lcMdns) << "No IPv4 address for" << name << ":"
                       << avahi_strerror(avahi_client_errno(browser->m_client));
    }
    // The texts handed in belong to the resolver.
    browser->m_resolvers.remove(resolver);
    // Each resolver serves for one answer. It leaves the set before it is freed, so release()
    // cannot free it a second time.
    avahi_service_resolver_free(resolver);
    browser->finishWhenDone();
}

void MdnsServiceBrowser::fail(Outcome outcome, const QString& text) {
    m_errorText = text;
    qCWarning(lcMdns).noquote() << "Browsing for" << m_serviceType << "failed:" << text;
    finish(outcome);
}

void MdnsServiceBrowser::finishWhenDone() {
    if (m_outcome == Outcome::running && m_browsingDone && m_resolvers.isEmpty()) {
        finish(Outcome::completed);
    }
}

void MdnsServiceBrowser::finish(Outcome outcome) {
    // The first outcome stands; a later failure or a deadline does not change it or queue a second
    // finished signal.
    if (m_outcome != Outcome::running) {
        return;
    }
    // Set at once rather than in the queued call, so callbacks arriving in between see that the
    // run is over.
    m_outcome = outcome;
    m_deadline.stop();
    // Avahi objects are freed outside their own callbacks, and listeners never hear of the end
    // from inside start().
    QMetaObject::invokeMethod(
        this,
        [this] {
            release();
            emit finished();
        },
        Qt::QueuedConnection);
}

// Called from both the queued end and the destructor, so it clears what it frees and a second call
// does nothing. The client goes last: avahi_client_free also frees the browser and resolvers
// belonging to it, which would leave the pointers here dangling.
void MdnsServiceBrowser::release() {
    for (AvahiServiceResolver* resolver : std::as_const(m_resolvers)) {
        avahi_service_resolver_free(resolver);
    }
    m_resolvers.clear();
    if (m_browser) {
        avahi_service_browser_free(m_browser);
        m_browser = nullptr;
    }
    if (m_client) {
        avahi_client_free(m_client);
        m_client = nullptr;
    }
}

}  // namespace tagbench::services
