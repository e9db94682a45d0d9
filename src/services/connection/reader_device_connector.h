#pragma once

#include <memory>

#include "reader/reader.h"
#include "services/connection/default_device_connector.h"

namespace tagbench::services {

// The connection service: turns the current settings into a connected, identified reader and
// back. connectionState() and the changed() signal tell the services when reader() may be used.
//
// Every attempt uses a new generic device and a new reader, and every disconnect that closes an
// open transport leaves a new, unopened transport for the same settings behind, so connect() can
// be called again without new settings.
class ReaderDeviceConnector final : public DefaultDeviceConnector {
    Q_OBJECT
public:
    // Without a device factory each attempt gets a GenericDevice over the transport.
    explicit ReaderDeviceConnector(Services services, DeviceFactory deviceFactory = {},
                                   TransportFactory transportFactory = {},
                                   QObject* parent = nullptr);
    ~ReaderDeviceConnector() override;

    // The reader of the current connection, or nullptr; use it only while connected. An
    // operation should keep the pointer it took until it is done: a disconnect meanwhile only
    // lets go of the connector's share.
    std::shared_ptr<reader::Reader> reader() const { return m_reader; }

    // Reports every failure to the operator itself and never throws. Does nothing while
    // connecting or connected.
    QCoro::Task<void> connect() override;
    // Closes everything. A silent disconnect leaves the state and the device info alone (the
    // connection sequence uses it between identification and the reader). Does nothing while
    // disconnecting or disconnected.
    QCoro::Task<void> disconnect(bool disconnectSilently = false) override;

private:
    QCoro::Task<bool> connectReader();
    void reportReaderFailure();
    // Closes the device and the reader and makes a fresh transport; false when that failed.
    QCoro::Task<bool> closeConnection(bool disconnectSilently);
    // The error callback of the generic device and of the reader's transport.
    void onConnectionError(const device::CommError& error);
    // The socket error callback of the transport used for identification.
    void onLostConnection(const device::CommError& error);
    void setState(DeviceConnectionState state);
    // The handler as a transport callback that does nothing once the connector is gone.
    device::ErrorCallback callback(
        void (ReaderDeviceConnector::*handler)(const device::CommError&));

    std::shared_ptr<reader::Reader> m_reader;
};

}  // namespace tagbench::services
