#pragma once

#include <QWidget>

class QLabel;

namespace tagbench::services {
class DeviceInfoNotifier;
class ReaderDeviceConnector;
}  // namespace tagbench::services

namespace tagbench::ui {

// Firmware and hardware of the connected device, names and versions; a spinner while the device
// is being identified.
class VersionStrings : public QWidget {
    Q_OBJECT
public:
    VersionStrings(services::ReaderDeviceConnector& connector,
                   services::DeviceInfoNotifier& deviceInfo, QWidget* parent = nullptr);

    QLabel* firmwareText() const { return m_firmware; }
    QLabel* hardwareText() const { return m_hardware; }
    QLabel* serialNumberText() const { return m_serialNumber; }
    QWidget* firmwareProgress() const { return m_firmwareProgress; }
    QWidget* hardwareProgress() const { return m_hardwareProgress; }

private:
    void refresh();

    services::ReaderDeviceConnector& m_connector;
    services::DeviceInfoNotifier& m_deviceInfo;
    QLabel* m_firmware;
    QLabel* m_hardware;
    QLabel* m_serialNumber;
    QWidget* m_firmwareProgress;
    QWidget* m_hardwareProgress;
};

}  // namespace tagbench::ui
