/*
 * Lists the phases of a connection that connectors report and services check.
 */
#pragma once

namespace tagbench::services {

enum class DeviceConnectionState { connecting, connected, disconnecting, disconnected };

}  // namespace tagbench::services
