#pragma once

namespace tagbench {

enum class DeviceConnectionState { connecting, connected, disconnecting, disconnected };

}  // namespace tagbench
