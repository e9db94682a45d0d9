#include "reader_address.h"

#include "device/comm/comm_interface.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

constexpr int kSerialBaudrate = 115200;

int parsePort(const QString& text) {
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535) {
        throw UsageError(QStringLiteral("Invalid TCP port \"%1\"").arg(text));
    }
    return port;
}

}  // namespace

services::ConnectionSettings tcpSettings(const QString& address) {
    QString host = address;
    int port = defaultTcpPort;
    if (address.startsWith(QLatin1Char('['))) {
        const qsizetype close = address.indexOf(QLatin1Char(']'));
        const QString rest = close < 0 ? QString() : address.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))) {
            throw UsageError(QStringLiteral("Invalid TCP address \"%1\"").arg(address));
        }
        host = address.mid(1, close - 1);
        if (!rest.isEmpty()) {
            port = parsePort(rest.mid(1));
        }
    } else if (address.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = address.indexOf(QLatin1Char(':'));
        host = address.left(colon);
        port = parsePort(address.mid(colon + 1));
    }
    if (host.isEmpty()) {
        throw UsageError(QStringLiteral("Invalid TCP address \"%1\"").arg(address));
    }
    services::ConnectionSettings settings;
    settings.connType = device::ConnectionType::tcp;
    settings.ipAddr = host;
    settings.ipPort = port;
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
