#pragma once

#include <QString>
#include <optional>

namespace tagbench::device {

// What identification found out about a device; every field may be unknown.
struct DeviceInfo {
    std::optional<QString> firmwareName;
    std::optional<QString> firmwareVersion;
    std::optional<QString> hardwareName;
    std::optional<QString> hardwareVersion;
    std::optional<QString> serialNumber;

    // Map notation for logs: {firmwareName: X, firmwareVersion: null, ...} in field order.
    QString toString() const;

    bool operator==(const DeviceInfo&) const = default;
};

}  // namespace tagbench::device
