/*
 * Maps the connection type in the settings to a newly built TCP or serial transport, treating a
 * missing address as "no transport" and a missing TCP port as an error.
 */
#include "services/connection/transport_factory.h"

#include "device/comm/serial_interface.h"
#include "device/comm/tcp_interface.h"
#include "rfid/tagbench_error.h"
#include "services/connection/deferred_delete.h"

namespace tagbench::services {

std::shared_ptr<device::CommInterface> makeTransport(const ConnectionSettings& settings) {
    switch (settings.connType) {
        case device::ConnectionType::tcp:
            // The address is tested before the port, so settings with neither give nullptr; the
            // exception needs an address without a port.
            if (!settings.ipAddr) {
                return nullptr;
            }
            if (!settings.ipPort) {
                throw rfid::TagbenchError(QStringLiteral("TCP settings without a port"));
            }
            return makeDeferredShared<device::TcpInterface>(
                device::TcpSettings(*settings.ipAddr, *settings.ipPort));
        case device::ConnectionType::serial:
            if (!settings.serialPort) {
                return nullptr;
            }
            return makeDeferredShared<device::SerialInterface>(
                device::SerialSettings(*settings.serialPort, settings.baudrate));
    }
    // Reached only for a connection type that no case above handles.
    return nullptr;
}

}  // namespace tagbench::services
