#pragma once

#include <QHashFunctions>
#include <QString>

namespace tagbench::services {

// A network reader found by mDNS. Two entries are the same reader when address and port agree;
// the announced name does not count.
struct LocalNetworkDevice {
    // The announced service instance, as its full domain name.
    QString name;
    // IPv4, dotted.
    QString ipAddress;
    int ipPort = 0;

    friend bool operator==(const LocalNetworkDevice& a, const LocalNetworkDevice& b) {
        return a.ipAddress == b.ipAddress && a.ipPort == b.ipPort;
    }

    QString toString() const;
};

size_t qHash(const LocalNetworkDevice& device, size_t seed = 0);

}  // namespace tagbench::services
