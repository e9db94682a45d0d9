#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "device/comm/comm_interface.h"
#include "device/generic_device.h"
#include "device/line_tap.h"
#include "services/connection/connection_settings.h"
#include "services/connection/device_connection_state.h"

namespace tagbench::services {

// The state every connector shares and the window observes: the settings, the transport made
// from them, the device of the attempt in progress, the connection state and whether the device
// is being identified.
class DeviceConnector : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DeviceConnector() override = default;

    const std::optional<ConnectionSettings>& connectionSettings() const {
        return m_connectionSettings;
    }
    device::CommInterface* transport() const { return m_transport.get(); }
    device::GenericDevice* device() const { return m_device.get(); }
    DeviceConnectionState connectionState() const { return m_connectionState; }
    bool isIdentifying() const { return m_identifying; }
    // Shows every line of every transport this connector makes.
    device::LineTap* lineTap() { return &m_lineTap; }

    // Report failures themselves; never throw.
    virtual QCoro::Task<void> connect() = 0;
    virtual QCoro::Task<void> disconnect(bool disconnectSilently = false) = 0;

signals:
    void changed();

protected:
    std::optional<ConnectionSettings> m_connectionSettings;
    std::shared_ptr<device::CommInterface> m_transport;
    std::shared_ptr<device::GenericDevice> m_device;
    DeviceConnectionState m_connectionState = DeviceConnectionState::disconnected;
    bool m_identifying = false;
    device::LineTap m_lineTap;
};

}  // namespace tagbench::services
