#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "services/discovery/local_network_device.h"

namespace tagbench::services {

class MdnsServiceBrowser;
class SnackBarStateNotifier;

// The network readers found by mDNS, in the order first found. A scan adds to the list; readers
// that went away stay listed for the rest of the run of the program.
class NetworkDeviceProvider : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceType = "_orvanto-ascii._tcp";

    // Starts a first scan at once.
    explicit NetworkDeviceProvider(SnackBarStateNotifier* snackBar, QObject* parent = nullptr);
    ~NetworkDeviceProvider() override;

    // One browsing run; returns at once while another run is under way.
    QCoro::Task<void> scanMulticastDns();

    bool isScanning() const { return m_scanning; }
    QList<LocalNetworkDevice> localNetworkDevices() const { return m_devices; }
    const std::optional<LocalNetworkDevice>& selectedNetworkDevice() const { return m_selected; }
    void setSelectedNetworkDevice(const std::optional<LocalNetworkDevice>& device);

signals:
    void changed();

private:
    void addDevice(const LocalNetworkDevice& device);

    SnackBarStateNotifier* m_snackBar;
    std::unique_ptr<MdnsServiceBrowser> m_browser;
    QList<LocalNetworkDevice> m_devices;
    QSet<LocalNetworkDevice> m_known;
    std::optional<LocalNetworkDevice> m_selected;
    bool m_scanning = false;
};

}  // namespace tagbench::services
