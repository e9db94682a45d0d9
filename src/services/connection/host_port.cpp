/*
 * Splits a typed reader address into host and port and joins the two again. split() looks for a
 * leading bracket first and counts colons otherwise, and leaves the port check to withPort. Bad
 * input is reported through the fault field, not by an exception.
 */
#include "services/connection/host_port.h"

namespace tagbench::services {

namespace {

// Empty text, "80x", 0 and 65536 all give no value.
std::optional<int> portOf(const QString& text) {
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    if (!ok || port < HostPort::kMinPort || port > HostPort::kMaxPort) {
        return std::nullopt;
    }
    return port;
}

HostPort withPort(QString host, const QString& port) {
    const std::optional<int> value = portOf(port);
    if (!value) {
        return HostPort{{}, std::nullopt, HostPort::Fault::port};
    }
    return HostPort{std::move(host), value, HostPort::Fault::none};
}

}  // namespace

HostPort HostPort::split(const QString& address) {
    HostPort result{address, std::nullopt, Fault::none};
    if (address.startsWith(QLatin1Char('['))) {
        const qsizetype close = address.indexOf(QLatin1Char(']'));
        const QString rest = close < 0 ? QString() : address.mid(close + 1);
        // For "[::1]:5000" close is 4 and rest is ":5000". A missing bracket or other text after
        // it, as in "[::1]x", is refused.
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))) {
            return HostPort{{}, std::nullopt, Fault::address};
        }
        result.host = address.mid(1, close - 1);
        if (!rest.isEmpty()) {
            result = withPort(result.host, rest.mid(1));
        }
    } else if (address.count(QLatin1Char(':')) == 1) {
        // "reader:5000" splits at 6. "reader:" has an empty port and is a port fault, not an
        // address without a port.
        const qsizetype colon = address.indexOf(QLatin1Char(':'));
        result = withPort(address.left(colon), address.mid(colon + 1));
    }
    // Catches "", "[]" and ":5000", which got through the steps above without a host.
    if (result.fault == Fault::none && result.host.isEmpty()) {
        result.fault = Fault::address;
    }
    return result;
}

QString HostPort::join(const QString& host, int port, int defaultPort) {
    if (port == defaultPort) {
        return host;
    }
    // Brackets keep the port apart from an IPv6 host: "fe80::1" with 5001 becomes
    // "[fe80::1]:5001".
    const QString bracketed =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return bracketed + QLatin1Char(':') + QString::number(port);
}

}  // namespace tagbench::services
