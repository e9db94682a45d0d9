/*
 * Formats a reader as text and hashes it by address and port alone, the two fields equality
 * compares, so equal entries hash alike.
 */
#include "services/discovery/local_network_device.h"

namespace tagbench::services {

QString LocalNetworkDevice::toString() const {
    return QStringLiteral("{name: ") + name + QStringLiteral(", ipAddress: ") + ipAddress +
           QStringLiteral(", ipPort: ") + QString::number(ipPort) + QLatin1Char('}');
}

size_t qHash(const LocalNetworkDevice& device, size_t seed) {
    return qHash(device.ipAddress + QLatin1Char(':') + QString::number(device.ipPort), seed);
}

}  // namespace tagbench::services
