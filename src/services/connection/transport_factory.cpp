#include "services/connection/transport_factory.h"

#include <stdexcept>

#include "device/comm/serial_interface.h"
#include "device/comm/tcp_interface.h"
#include "services/connection/deferred_delete.h"

namespace tagbench {

std::shared_ptr<CommInterface> makeTransport(const ConnectionSettings& settings) {
    switch (settings.connType) {
        case ConnectionType::tcp:
            if (!settings.ipAddr) {
                return nullptr;
            }
            if (!settings.ipPort) {
                throw std::invalid_argument("TCP settings without a port");
            }
            return makeDeferredShared<TcpInterface>(
                TcpSettings(*settings.ipAddr, *settings.ipPort));
        case ConnectionType::serial:
            if (!settings.serialPort) {
                return nullptr;
            }
            return makeDeferredShared<SerialInterface>(
                SerialSettings(*settings.serialPort, settings.baudrate));
    }
    return nullptr;
}

}  // namespace tagbench
