#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "device/device_info.h"

namespace tagbench::services {

// The names, versions and serial number of the connected device, as the window shows them. The
// reader connector takes the hardware name from here to choose the reader.
class DeviceInfoNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const device::DeviceInfo& deviceInfo() const { return m_info; }

    // Names are stored trimmed; an unknown name becomes the empty text.
    void setFwName(const std::optional<QString>& name);
    void setHwName(const std::optional<QString>& name);
    // Versions are stored formatted: "0102" becomes "1.2", "AB0305" becomes "3.5-AB".
    void setFwRevision(const std::optional<QString>& version);
    void setHwRevision(const std::optional<QString>& version);
    // Stored trimmed; an unknown serial number stays unknown.
    void setSerialNumber(const std::optional<QString>& serialNumber);
    // Forgets names, versions and the serial number: none of them is known without a reader.
    void reset();

signals:
    void changed();

private:
    static std::optional<QString> prettyParseVersion(const std::optional<QString>& version);

    device::DeviceInfo m_info;
};

}  // namespace tagbench::services
