#include "services/discovery/network_device_provider.h"

#include <QLoggingCategory>
#include <QPointer>

#include "rfid/detached_task.h"
#include "rfid/signal_or_end.h"
#include "services/discovery/mdns_service_browser.h"
#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench::services {

Q_LOGGING_CATEGORY(lcNetworkDiscovery, "tagbench.discovery.network")

NetworkDeviceProvider::NetworkDeviceProvider(SnackBarStateNotifier* snackBar, QObject* parent)
    : QObject(parent), m_snackBar(snackBar) {
    rfid::startDetached(scanMulticastDns(), QStringLiteral("Scanning for network readers"));
}

// Defined here because the header only forward-declares MdnsServiceBrowser, and unique_ptr needs
// the complete type to delete it.
NetworkDeviceProvider::~NetworkDeviceProvider() = default;

QCoro::Task<void> NetworkDeviceProvider::scanMulticastDns() {
    if (m_scanning) {
        co_return;
    }
    m_scanning = true;
    emit changed();

    // Owned here, so that the provider going away mid-run also ends the wait below.
    m_browser = std::make_unique<MdnsServiceBrowser>(QString::fromLatin1(serviceType));
    MdnsServiceBrowser* browser = m_browser.get();
    QObject::connect(browser, &MdnsServiceBrowser::serviceResolved, this,
                     &NetworkDeviceProvider::addDevice);
    const QPointer<NetworkDeviceProvider> alive(this);
    auto finished = rfid::signalOrEnd(browser, &MdnsServiceBrowser::finished);
    browser->start();
    const auto outcome = co_await std::move(finished);
    if (!outcome || !alive) {
        co_return;  // the provider, and its browser with it, are gone
    }

    if (browser->outcome() == MdnsServiceBrowser::Outcome::daemonUnavailable) {
        m_snackBar->showError(
            QStringLiteral("Network discovery is unavailable: the Avahi daemon is not running"));
    }
    m_browser.reset();
    m_scanning = false;
    emit changed();
}

// The set answers the duplicate check and the list keeps the order, so both must grow together.
void NetworkDeviceProvider::addDevice(const LocalNetworkDevice& device) {
    if (m_known.contains(device)) {
        return;
    }
    qCInfo(lcNetworkDiscovery).noquote() << "Found" << device.toString();
    m_known.insert(device);
    m_devices.append(device);
    emit changed();
}

void NetworkDeviceProvider::setSelectedNetworkDevice(
    const std::optional<LocalNetworkDevice>& device) {
    m_selected = device;
    emit changed();
}

}  // namespace tagbench::services
