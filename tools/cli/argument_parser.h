#pragma once

#include <QStringList>

#include "invocation.h"

namespace tagbench::cli {

inline constexpr int defaultTcpPort = 10001;

// Reads the arguments after the program name against the command table. Throws UsageError for
// anything the table does not allow; values are checked by the commands themselves.
Invocation parseArguments(const QStringList& arguments);

// "HOST", "HOST:PORT", "[IPV6]" or "[IPV6]:PORT"; the port defaults to defaultTcpPort.
services::ConnectionSettings tcpSettings(const QString& address);
services::ConnectionSettings serialSettings(const QString& port);

}  // namespace tagbench::cli
