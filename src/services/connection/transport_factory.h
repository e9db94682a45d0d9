#pragma once

#include <memory>

#include "device/comm/comm_interface.h"
#include "services/connection/connection_settings.h"

namespace tagbench::services {

// A new, unopened transport for the settings, or nullptr when they name no address (TCP without
// ipAddr, serial without serialPort). Throws rfid::TagbenchError for TCP without a port.
std::shared_ptr<device::CommInterface> makeTransport(const ConnectionSettings& settings);

}  // namespace tagbench::services
