/*
 * Formats a DeviceInfo as one line of text for logs, walking a small table of names and fields.
 */
#include "device/device_info.h"

#include <QStringList>
#include <utility>

namespace tagbench::device {

QString DeviceInfo::toString() const {
    // Holds pointers to the members, so no string is copied; the order here is the order of the
    // output.
    const std::pair<const char*, const std::optional<QString>*> fields[] = {
        {"firmwareName", &firmwareName}, {"firmwareVersion", &firmwareVersion},
        {"hardwareName", &hardwareName}, {"hardwareVersion", &hardwareVersion},
        {"serialNumber", &serialNumber},
    };
    QStringList parts;
    for (const auto& [key, value] : fields) {
        parts << QLatin1String(key) + QStringLiteral(": ") +
                     (value->has_value() ? **value : QStringLiteral("null"));
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace tagbench::device
