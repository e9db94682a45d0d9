#pragma once

#include <QWidget>

class QLabel;

namespace tagbench {

class DeviceInfoNotifier;
class ReaderDeviceConnector;

// Firmware and hardware of the connected device, names and versions; a spinner while the device
// is being identified.
class VersionStrings : public QWidget {
    Q_OBJECT
public:
    VersionStrings(ReaderDeviceConnector& connector, DeviceInfoNotifier& deviceInfo,
                   QWidget* parent = nullptr);

    QLabel* firmwareText() const { return m_firmware; }
    QLabel* hardwareText() const { return m_hardware; }
    QWidget* firmwareProgress() const { return m_firmwareProgress; }
    QWidget* hardwareProgress() const { return m_hardwareProgress; }

private:
    void refresh();

    ReaderDeviceConnector& m_connector;
    DeviceInfoNotifier& m_deviceInfo;
    QLabel* m_firmware;
    QLabel* m_hardware;
    QWidget* m_firmwareProgress;
    QWidget* m_hardwareProgress;
};

}  // namespace tagbench
