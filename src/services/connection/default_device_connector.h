#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "services/connection/device_connector.h"

namespace tagbench::services {

class ApplicationDirectoryNotifier;
class DeviceInfoNotifier;
class FrameScheduler;
class SnackBarStateNotifier;

// Keeps the connection settings and their file, turns them into a transport and identifies the
// connected device. The connection sequence itself belongs to the reader connector built on it.
class DefaultDeviceConnector : public DeviceConnector {
    Q_OBJECT
public:
    struct Services {
        SnackBarStateNotifier* snackBar = nullptr;
        ApplicationDirectoryNotifier* applicationDirectory = nullptr;
        DeviceInfoNotifier* deviceInfo = nullptr;
        // When given, the settings file is loaded once the first frame is drawn.
        FrameScheduler* frameScheduler = nullptr;
    };
    using DeviceFactory =
        std::function<std::shared_ptr<device::GenericDevice>(device::CommInterface* transport)>;
    // Returns nullptr for settings without an address; may throw for unusable ones.
    using TransportFactory =
        std::function<std::shared_ptr<device::CommInterface>(const ConnectionSettings& settings)>;

    static constexpr const char* settingsFileName = "connection_settings.json";

    DefaultDeviceConnector(Services services, DeviceFactory deviceFactory,
                           TransportFactory transportFactory = {}, QObject* parent = nullptr);

    // Everything but saving happens before the first wait: the new transport is in place as
    // soon as this returns, whether or not the caller waits.
    QCoro::Task<void> setConnectionSettings(ConnectionSettings settings, bool saveSettings = true);
    // Applies the settings file if there is one, without rewriting it.
    QCoro::Task<void> loadConnectionSettings();
    // Identifies the current device and publishes its names and versions. On failure while
    // connecting or connected, tells the operator and disconnects.
    QCoro::Task<bool> identify();

protected:
    const Services& services() const { return m_services; }
    std::shared_ptr<device::GenericDevice> makeDevice(device::CommInterface* transport) const;

private:
    QCoro::Task<void> saveConnectionSettings(ConnectionSettings settings);

    Services m_services;
    DeviceFactory m_deviceFactory;
    TransportFactory m_transportFactory;
};

}  // namespace tagbench::services
