#pragma once

#include <QString>
#include <optional>

namespace tagbench::services {

// A reader's network address as typed: "HOST", "HOST:PORT", "[IPV6]" or "[IPV6]:PORT". An
// address with more than one colon outside brackets is a host of its own (a bare IPv6 address).
struct HostPort {
    enum class Fault { none, address, port };

    QString host;
    // Absent when the address names no port.
    std::optional<int> port;
    // What is wrong with the address; host and port are meaningless unless none.
    Fault fault = Fault::none;

    static HostPort split(const QString& address);
    // The text that splits into this host and port: the host alone for the default port.
    static QString join(const QString& host, int port, int defaultPort);

    static constexpr int kMinPort = 1;
    static constexpr int kMaxPort = 65535;
};

}  // namespace tagbench::services
