#pragma once

#include <QString>
#include <utility>

#include "device/comm/interface_settings.h"

namespace tagbench::device {

// A network reader: an IPv4 address or host name, and a port.
struct TcpSettings : InterfaceSettings {
    TcpSettings() = default;
    TcpSettings(QString host, int port) : host(std::move(host)), port(port) {}

    QString host;
    int port = 0;

    friend bool operator==(const TcpSettings&, const TcpSettings&) = default;
};

}  // namespace tagbench::device
