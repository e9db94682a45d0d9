/*
 * Turns the text of a reader's address into connection settings for TCP or a serial port, or
 * throws UsageError. The TCP text is taken apart by HostPort::split(), while a serial name is only
 * checked for being empty.
 */
#include "reader_address.h"

#include "device/comm/comm_interface.h"
#include "services/connection/host_port.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

constexpr int kSerialBaudrate = 115200;

}  // namespace

services::ConnectionSettings tcpSettings(const QString& address) {
    const services::HostPort split = services::HostPort::split(address);
    if (split.fault == services::HostPort::Fault::port) {
        // Only the text after the last colon goes into the message: "HOST:abc" is reported as port
        // "abc", also where the host part has colons of its own.
        const QString port = address.mid(address.lastIndexOf(QLatin1Char(':')) + 1);
        throw UsageError(QStringLiteral("Invalid TCP port \"%1\"").arg(port));
    }
    if (split.fault == services::HostPort::Fault::address) {
        throw UsageError(QStringLiteral("Invalid TCP address \"%1\"").arg(address));
    }
    services::ConnectionSettings settings;
    settings.connType = device::ConnectionType::tcp;
    settings.ipAddr = split.host;
    settings.ipPort = split.port.value_or(defaultTcpPort);
    settings.baudrate = kSerialBaudrate;
    return settings;
}

services::ConnectionSettings serialSettings(const QString& port) {
    if (port.isEmpty()) {
        throw UsageError(QStringLiteral("--serial needs a port name"));
    }
    services::ConnectionSettings settings;
    settings.connType = device::ConnectionType::serial;
    settings.serialPort = port;
    settings.baudrate = kSerialBaudrate;
    return settings;
}

}  // namespace tagbench::cli
