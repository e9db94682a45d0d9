#pragma once

#include <QString>

#include "services/connection/connection_settings.h"

namespace tagbench::cli {

inline constexpr int defaultTcpPort = 10001;

// A reader's address as the command line and the bridge configuration give it: "HOST",
// "HOST:PORT", "[IPV6]" or "[IPV6]:PORT" (the port defaults to defaultTcpPort), or a serial port
// name. Throw UsageError for an address that is not one.
services::ConnectionSettings tcpSettings(const QString& address);
services::ConnectionSettings serialSettings(const QString& port);

}  // namespace tagbench::cli
