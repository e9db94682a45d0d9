#pragma once

#include <QRegularExpression>
#include <QWidget>
#include <optional>

#include "device/comm/baudrate.h"
#include "services/connection/connection_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tagbench::services {
class NetworkDeviceProvider;
class ReaderDeviceConnector;
class SerialPortList;
}  // namespace tagbench::services

namespace tagbench::ui {

// The connection dialog's content: serial port or TCP address, and "Connect". It edits a working
// copy of the connector's settings that reaches the connector only through "Connect". Shown, it
// ends the current connection.
class DirectConnectionPopup : public QWidget {
    Q_OBJECT
public:
    DirectConnectionPopup(services::ReaderDeviceConnector& connector,
                          services::SerialPortList& serialPorts,
                          services::NetworkDeviceProvider& networkDevices, int defaultPort,
                          device::Baudrate defaultBaudrate, QWidget* parent = nullptr);
    ~DirectConnectionPopup() override;

    // IP addresses (with an optional web prefix) and host names, without the port.
    static const QRegularExpression& addressPattern();
    // The message for an invalid address, or empty when it is valid. The address may end in
    // ":PORT"; without it the default port is used.
    static QString validateAddress(const QString& text);

    const services::ConnectionSettings& workingCopy() const { return m_copy; }
    QString portText() const { return m_portText; }

    QRadioButton* serialOption() const { return m_serialOption; }
    QRadioButton* tcpOption() const { return m_tcpOption; }
    QWidget* tcpSection() const { return m_tcpSection; }
    QWidget* serialSection() const { return m_serialSection; }
    QComboBox* networkDeviceBox() const { return m_deviceBox; }
    QLabel* noNetworkDeviceLabel() const { return m_noDeviceLabel; }
    QPushButton* scanDevicesButton() const { return m_scanDevicesButton; }
    QLineEdit* addressField() const { return m_addressField; }
    QLabel* addressError() const { return m_addressError; }
    // Lists the offered ports and takes a typed device path.
    QComboBox* serialPortBox() const { return m_portBox; }
    QLabel* noSerialPortLabel() const { return m_noPortLabel; }
    QCheckBox* showAllPortsBox() const { return m_showAllPorts; }
    // Why the typed device path cannot be used; hidden while there is nothing to say.
    QLabel* serialPortError() const { return m_portError; }
    // The device path typed in place of a listed port, if any.
    const std::optional<QString>& typedSerialPort() const { return m_typedPort; }
    QPushButton* actionButton() const { return m_actionButton; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void afterFirstFrame();
    void chooseSerial();
    void chooseTcp();
    void chooseNetworkDevice(int index);
    void chooseSerialPort(int index);
    void onSerialPortEdited(const QString& text);
    // The port "Connect" uses: the typed path, else the list's selection.
    std::optional<QString> chosenSerialPort() const;
    // Shows why the typed path cannot be used; true when it can (or none is typed).
    bool validateTypedPort();
    void onAddressEdited(const QString& text);
    // Shows the validation message; true when the address is valid.
    bool validateForm();
    void selectMatchingDevice();
    void onSave();

    void rebuild();
    void refreshNetworkDevices();
    void refreshSerialPorts();
    void refreshActionButton();

    services::ReaderDeviceConnector& m_connector;
    services::SerialPortList& m_serialPorts;
    services::NetworkDeviceProvider& m_networkDevices;
    int m_defaultPort;
    services::ConnectionSettings m_copy;
    QString m_portText;
    bool m_shownOnce = false;
    bool m_connectRequested = false;

    QRadioButton* m_serialOption;
    QRadioButton* m_tcpOption;
    QButtonGroup* m_typeGroup;
    QWidget* m_tcpSection;
    QComboBox* m_deviceBox;
    QLabel* m_noDeviceLabel;
    QPushButton* m_scanDevicesButton;
    QLineEdit* m_addressField;
    QLabel* m_addressError;
    QWidget* m_serialSection;
    QComboBox* m_portBox;
    QLabel* m_noPortLabel;
    QPushButton* m_scanPortsButton;
    QCheckBox* m_showAllPorts;
    QLabel* m_portError;
    std::optional<QString> m_typedPort;
    QPushButton* m_actionButton;
};

}  // namespace tagbench::ui
