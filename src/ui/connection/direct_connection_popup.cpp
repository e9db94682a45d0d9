/*
 * Lets the operator choose between a serial and a TCP connection, edits the choice in a working
 * copy of the settings, and on the action button applies it and connects. Handlers change the copy
 * or the services' selections, and the refresh methods bring the widgets in line with them;
 * rebuild() runs all of these. Signals from the connector, the port list and the device provider
 * trigger the same refreshes. A typed serial path is held apart from the selected port and takes
 * precedence over it. Shortly after the dialog first appears, the existing connection is closed.
 */
#include "ui/connection/direct_connection_popup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "device/comm/serial_path.h"
#include "rfid/detached_task.h"
#include "services/connection/host_port.h"
#include "services/connection/reader_device_connector.h"
#include "services/discovery/network_device_provider.h"
#include "services/discovery/serial_port_list.h"
#include "ui/controls/plain_label.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench::ui {

namespace {

constexpr int kWidth = 420;

// This text is more than display: refreshSerialPorts() compares it to see whether the list
// changed, and onSerialPortEdited() uses it to tell a picked port from a typed path. Product
// "Adapter" with name "COM3" gives "Adapter (COM3)".
QString portLabel(const services::SerialPortInfo& port) {
    return port.usbProduct + QStringLiteral(" (") + port.name + QLatin1Char(')');
}

// Also hides the label, so an error line stays out of the layout until a validation shows it.
void paintAsError(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    label->hide();
}

// The scale applies to the label's own point size: 10 points at 1.3 become 13.
QLabel* boldLabel(const QString& text, qreal scale, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

// The host and port the address field holds: a port only where the text ends in a colon and
// digits, so a web address with a path keeps its own colons.
services::HostPort typedAddress(const QString& text) {
    // "name.com:80" ends in a colon and digits and is split; "name.com:80/x" does not and is kept
    // whole as the host, without a port or a fault.
    static const QRegularExpression portTail(QStringLiteral(":[0-9]+$"));
    if (!portTail.match(text).hasMatch()) {
        return services::HostPort{text, std::nullopt, services::HostPort::Fault::none};
    }
    return services::HostPort::split(text);
}

}  // namespace

// Built on the first call and shared afterwards. It is matched against the host part from
// typedAddress(), so its optional port group matters for texts that were not split, such as
// "name.com:80/x".
const QRegularExpression& DirectConnectionPopup::addressPattern() {
    // Host names are anchored at the start only; IPv4 addresses at both ends. Dots outside
    // brackets match any character.
    static const QRegularExpression pattern(QStringLiteral(
        "^(https?://(www.)?)?[a-z0-9]+([-.][a-z0-9]+)*.[a-z]{2,5}(:[0-9]{1,5})?(/.*)?"
        "|^((https?://(www.)?)?([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5]).){3}"
        "([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])$"));
    return pattern;
}

// Returns the message to show, or an empty string when the text is acceptable; validateForm()
// relies on empty meaning valid.
QString DirectConnectionPopup::validateAddress(const QString& text) {
    if (text.isEmpty()) {
        return QStringLiteral("Please enter an IP address or URL");
    }
    const services::HostPort typed = typedAddress(text);
    // A port fault is handled before the general check so the operator learns the permitted range
    // instead of being told that the whole address is invalid.
    if (typed.fault == services::HostPort::Fault::port) {
        return QStringLiteral("Please enter a TCP port from %1 to %2 after the colon")
            .arg(services::HostPort::kMinPort)
            .arg(services::HostPort::kMaxPort);
    }
    if (typed.fault != services::HostPort::Fault::none ||
        !addressPattern().match(typed.host).hasMatch()) {
        return QStringLiteral("Please enter a valid IP address or URL");
    }
    return {};
}

// Members are initialised in the order the class declares them, so the two section widgets have to
// be declared before the widgets that take them as parent. The signals are connected after the
// widgets have their first values, and rebuild() comes last.
DirectConnectionPopup::DirectConnectionPopup(services::ReaderDeviceConnector& connector,
                                             services::SerialPortList& serialPorts,
                                             services::NetworkDeviceProvider& networkDevices,
                                             int defaultPort, device::Baudrate defaultBaudrate,
                                             QWidget* parent)
    : QWidget(parent),
      m_connector(connector),
      m_serialPorts(serialPorts),
      m_networkDevices(networkDevices),
      m_defaultPort(defaultPort),
      m_serialOption(new QRadioButton(QStringLiteral("Serial"), this)),
      m_tcpOption(new QRadioButton(QStringLiteral("TCP"), this)),
      m_typeGroup(new QButtonGroup(this)),
      m_tcpSection(new QWidget(this)),
      m_deviceBox(new QComboBox(m_tcpSection)),
      m_noDeviceLabel(plainLabel(QStringLiteral("no local network device found"), m_tcpSection)),
      m_scanDevicesButton(new QPushButton(QStringLiteral("Scan Devices"), m_tcpSection)),
      m_addressField(new QLineEdit(m_tcpSection)),
      m_addressError(plainLabel(m_tcpSection)),
      m_serialSection(new QWidget(this)),
      m_portBox(new QComboBox(m_serialSection)),
      m_noPortLabel(plainLabel(QStringLiteral("no serial port"), m_serialSection)),
      m_scanPortsButton(new QPushButton(QStringLiteral("Scan Ports"), m_serialSection)),
      m_showAllPorts(new QCheckBox(QStringLiteral("Show all ports"), m_serialSection)),
      m_portError(plainLabel(m_serialSection)),
      m_actionButton(new QPushButton(QStringLiteral("Connect"), this)) {
    // The working copy: the stored settings with the default port and baud rate.
    if (m_connector.connectionSettings()) {
        // Edits stay in this copy; the connector gets them in onSave().
        m_copy = *m_connector.connectionSettings();
    } else {
        m_copy = services::ConnectionSettings{};
        m_copy.connType = device::ConnectionType::tcp;
    }
    // The port saved with the address stays; a plain address gets the default.
    m_copy.ipPort = m_copy.ipPort.value_or(defaultPort);
    // Unlike the TCP port, a stored baud rate is not kept: the default replaces it each time the
    // dialog is built.
    m_copy.baudrate = device::baudrateValue(defaultBaudrate);
    // Kept as text for the comparison in selectMatchingDevice(). The port is certain to have a
    // value after the line that fills in the default.
    m_portText = QString::number(*m_copy.ipPort);
    // A stored port that is not offered was typed: it is shown as typed again.
    const bool storedPortListed = std::any_of(
        m_serialPorts.ports().cbegin(), m_serialPorts.ports().cend(),
        [this](const services::SerialPortInfo& port) { return m_copy.serialPort == port.name; });
    // Applies to a stored serial connection with a non-empty port name. With "COM7" stored and
    // only "COM3" offered, "COM7" becomes the typed path, and the refresh at the end of the
    // constructor puts it in the box.
    if (m_copy.connType == device::ConnectionType::serial && m_copy.serialPort &&
        !m_copy.serialPort->isEmpty() && !storedPortListed) {
        m_typedPort = m_copy.serialPort;
    }

    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(boldLabel(QStringLiteral("Connection Settings"), 1.3, this));

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(plainLabel(QStringLiteral("Connection Type:"), this));
    typeRow->addWidget(m_serialOption);
    typeRow->addWidget(m_tcpOption);
    typeRow->addStretch();
    m_typeGroup->addButton(m_serialOption);
    m_typeGroup->addButton(m_tcpOption);
    layout->addLayout(typeRow);

    // TCP: found readers, the scan, the address.
    auto* tcpLayout = new QVBoxLayout(m_tcpSection);
    tcpLayout->setContentsMargins(0, 0, 0, 0);
    auto* deviceRow = new QHBoxLayout;
    m_deviceBox->setPlaceholderText(QStringLiteral("Select device"));
    m_deviceBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_deviceBox->setMinimumContentsLength(10);
    m_deviceBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    deviceRow->addWidget(m_deviceBox, 1);
    deviceRow->addWidget(m_noDeviceLabel, 1);
    deviceRow->addWidget(m_scanDevicesButton);
    tcpLayout->addLayout(deviceRow);
    tcpLayout->addWidget(plainLabel(QStringLiteral("IP Address/URL"), m_tcpSection));
    m_addressField->setObjectName(QStringLiteral("ipAddress"));
    m_addressField->setPlaceholderText(QStringLiteral("Please enter an IP address or URL"));
    // Set before textChanged is connected, so filling in the stored address neither validates it
    // nor shows an error.
    m_addressField->setText(
        m_copy.ipAddr ? services::HostPort::join(*m_copy.ipAddr, *m_copy.ipPort, m_defaultPort)
                      : QString());
    tcpLayout->addWidget(m_addressField);
    paintAsError(m_addressError);
    tcpLayout->addWidget(m_addressError);
    layout->addWidget(m_tcpSection);

    // Serial: the offered ports (or a typed device path), their scan and the choice of ports.
    auto* serialLayout = new QVBoxLayout(m_serialSection);
    serialLayout->setContentsMargins(0, 0, 0, 0);
    auto* portRow = new QHBoxLayout;
    m_portBox->setEditable(true);
    // Typed text must not become an item: chooseSerialPort() uses the item index as an index into
    // the port list, so both have to hold the same entries in the same order.
    m_portBox->setInsertPolicy(QComboBox::NoInsert);
    m_portBox->lineEdit()->setPlaceholderText(QStringLiteral("Type a device path"));
    // One character more than the limit fits, so an overlong path is not silently cut to a length
    // that would pass as permitted.
    m_portBox->lineEdit()->setMaxLength(static_cast<int>(device::kMaxSerialPathBytes) + 1);
    m_portBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_portBox->setMinimumContentsLength(10);
    m_portBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    portRow->addWidget(m_noPortLabel);
    portRow->addWidget(m_portBox, 1);
    portRow->addWidget(m_scanPortsButton);
    serialLayout->addLayout(portRow);
    // Set before toggled is connected, so showing the current choice does not call
    // setShowAllPorts().
    m_showAllPorts->setChecked(m_serialPorts.showsAllPorts());
    serialLayout->addWidget(m_showAllPorts);
    paintAsError(m_portError);
    m_portError->setWordWrap(true);
    serialLayout->addWidget(m_portError);
    layout->addWidget(m_serialSection);

    layout->addWidget(m_actionButton, 0, Qt::AlignHCenter);
    // Enter anywhere in the dialog connects; the scans only on their own button.
    m_actionButton->setDefault(true);
    setAccessibleName(QStringLiteral("Connection Settings"));
    m_addressField->setAccessibleName(QStringLiteral("IP Address/URL"));
    m_deviceBox->setAccessibleName(QStringLiteral("Network device"));
    m_portBox->setAccessibleName(QStringLiteral("Serial port"));
    m_portBox->lineEdit()->setAccessibleName(QStringLiteral("Serial port path"));
    m_showAllPorts->setAccessibleName(QStringLiteral("Show all ports"));

    // Checked by a click, the arrow keys or a screen reader's toggle action alike; rebuild()
    // checks the button of the type already chosen, which changes nothing.
    connect(m_serialOption, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked && m_copy.connType != device::ConnectionType::serial) {
            chooseSerial();
        }
    });
    connect(m_tcpOption, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked && m_copy.connType != device::ConnectionType::tcp) {
            chooseTcp();
        }
    });
    // activated comes from a choice by the operator, not from setCurrentIndex(), so the refresh
    // methods can move the selection without running these handlers.
    connect(m_deviceBox, &QComboBox::activated, this, &DirectConnectionPopup::chooseNetworkDevice);
    connect(m_portBox, &QComboBox::activated, this, &DirectConnectionPopup::chooseSerialPort);
    connect(m_scanDevicesButton, &QPushButton::clicked, this, [this] {
        rfid::startDetached(m_networkDevices.scanMulticastDns(), QStringLiteral("network scan"));
    });
    connect(m_scanPortsButton, &QPushButton::clicked, this, [this] { m_serialPorts.scan(); });
    connect(m_portBox, &QComboBox::editTextChanged, this,
            &DirectConnectionPopup::onSerialPortEdited);
    connect(m_showAllPorts, &QCheckBox::toggled, this,
            [this](bool on) { m_serialPorts.setShowAllPorts(on); });
    // Any change counts as typed: a screen reader or form filler sets the text without typing.
    connect(m_addressField, &QLineEdit::textChanged, this, &DirectConnectionPopup::onAddressEdited);
    connect(m_actionButton, &QPushButton::clicked, this, &DirectConnectionPopup::onSave);

    connect(&m_connector, &services::ReaderDeviceConnector::changed, this,
            &DirectConnectionPopup::refreshActionButton);
    connect(&m_serialPorts, &services::SerialPortList::changed, this,
            &DirectConnectionPopup::refreshSerialPorts);
    connect(&m_networkDevices, &services::NetworkDeviceProvider::changed, this,
            &DirectConnectionPopup::refreshNetworkDevices);
    // Checks the right radio button, hides the other section and fills both lists from what the
    // services hold now.
    rebuild();
}

DirectConnectionPopup::~DirectConnectionPopup() = default;

void DirectConnectionPopup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown more than once, for example after being hidden; the disconnect must
    // follow the first time only.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // A zero timer fires once control is back in the event loop. With this object as its
        // context, it is dropped if the popup is destroyed first.
        QTimer::singleShot(0, this, &DirectConnectionPopup::afterFirstFrame);
    }
}

void DirectConnectionPopup::afterFirstFrame() {
    // The dialog replaces the connection: whatever was connected is closed now, unless the
    // operator was quicker and has already asked for the new one.
    if (!m_connectRequested) {
        rfid::startDetached(m_connector.disconnect(), QStringLiteral("disconnect"));
    }
    // Preselects the found device that fits the stored address, if there is one.
    selectMatchingDevice();
}

void DirectConnectionPopup::chooseSerial() {
    m_serialPorts.scan();
    // Set before rebuild(), because checking the radio button there emits toggled, and the handler
    // calls this method again while the type still differs.
    m_copy.connType = device::ConnectionType::serial;
    // A port already in the copy is kept; only a missing one is filled from the current selection,
    // which may be empty as well.
    if (!m_copy.serialPort) {
        const auto& selected = m_serialPorts.selectedPort();
        m_copy.serialPort =
            selected ? std::optional<QString>(selected->name) : std::optional<QString>();
    }
    rebuild();
}

void DirectConnectionPopup::chooseTcp() {
    m_copy.connType = device::ConnectionType::tcp;
    rebuild();
}

void DirectConnectionPopup::chooseNetworkDevice(int index) {
    const QList<services::LocalNetworkDevice> devices = m_networkDevices.localNetworkDevices();
    // The index comes from the box while the list is fetched anew, so it is checked before use.
    if (index < 0 || index >= devices.size()) {
        return;
    }
    const services::LocalNetworkDevice device = devices[index];
    m_copy.ipAddr = device.ipAddress;
    m_copy.ipPort = device.ipPort;
    // The port first: the new address looks for the device with this port.
    m_portText = QString::number(device.ipPort);
    // When the text differs, this runs onAddressEdited(), which validates it and stores host and
    // port again.
    m_addressField->setText(
        services::HostPort::join(device.ipAddress, device.ipPort, m_defaultPort));
    // Needed when the field already held this text: then textChanged is not emitted and nothing
    // else would update the selection.
    selectMatchingDevice();
}

void DirectConnectionPopup::chooseSerialPort(int index) {
    const QList<services::SerialPortInfo>& ports = m_serialPorts.ports();
    if (index < 0 || index >= ports.size()) {
        return;
    }
    // The typed path goes first. If it were still set, refreshSerialPorts() would put it back into
    // the box and chosenSerialPort() would prefer it to the port just picked.
    m_typedPort.reset();
    m_portError->hide();
    m_serialPorts.setSelectedPort(ports[index]);
}

// Runs for typed and picked text alike. " /dev/tty1 " is stored as "/dev/tty1"; a port label or
// blank text clears the typed path, so the selected port counts again. An error shown for the
// earlier text is hidden.
void DirectConnectionPopup::onSerialPortEdited(const QString& text) {
    m_portError->hide();
    const QString path = text.trimmed();
    // Picking a port shows its label; only other text is a typed path.
    const bool label = m_portBox->findText(text, Qt::MatchExactly) >= 0;
    m_typedPort = label || path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// The typed path wins over the selected port; with neither, the result is empty and onSave() does
// not go ahead with a serial connection.
std::optional<QString> DirectConnectionPopup::chosenSerialPort() const {
    if (m_typedPort) {
        return m_typedPort;
    }
    const auto& selected = m_serialPorts.selectedPort();
    return selected ? std::optional<QString>(selected->name) : std::optional<QString>();
}

// Without a typed path there is nothing to check: the message is cleared and the result is true,
// as a port picked from the list is not examined here.
bool DirectConnectionPopup::validateTypedPort() {
    const std::optional<device::SerialPathFault> fault =
        m_typedPort ? device::serialPathFault(*m_typedPort) : std::nullopt;
    m_portError->setText(fault ? fault->message : QString());
    m_portError->setVisible(fault.has_value());
    return !fault;
}

// While the text is invalid the copy keeps the last valid address. That is why onSave() validates
// the field again before a TCP connection.
void DirectConnectionPopup::onAddressEdited(const QString& text) {
    if (validateForm()) {
        const services::HostPort typed = typedAddress(text);
        m_copy.ipAddr = typed.host;
        // A text ending in ":8080" stores 8080; one without a port stores the default. The port
        // text is updated with it, since selectMatchingDevice() compares against that.
        m_copy.ipPort = typed.port.value_or(m_defaultPort);
        m_portText = QString::number(*m_copy.ipPort);
        // A stored port that is not offered was typed: it is shown as typed again.
        const bool storedPortListed =
            std::any_of(m_serialPorts.ports().cbegin(), m_serialPorts.ports().cend(),
                        [this](const services::SerialPortInfo& port) {
                            return m_copy.serialPort == port.name;
                        });
        if (m_copy.connType == device::ConnectionType::serial && m_copy.serialPort &&
            !m_copy.serialPort->isEmpty() && !storedPortListed) {
            m_typedPort = m_copy.serialPort;
        }
        selectMatchingDevice();
    }
    rebuild();
}

// Updates the message under the address field as well as answering whether the address is valid.
bool DirectConnectionPopup::validateForm() {
    const QString message = validateAddress(m_addressField->text());
    m_addressError->setText(message);
    m_addressError->setVisible(!message.isEmpty());
    return message.isEmpty();
}

// Selects the first found device whose address and port both equal what the field holds. The host
// is taken from the field without its port, and the port from m_portText, so that has to be
// current before the call. Without a match the selection is cleared, and the box goes back to its
// placeholder.
void DirectConnectionPopup::selectMatchingDevice() {
    std::optional<services::LocalNetworkDevice> match;
    for (const services::LocalNetworkDevice& device : m_networkDevices.localNetworkDevices()) {
        if (device.ipAddress == typedAddress(m_addressField->text()).host &&
            QString::number(device.ipPort) == m_portText) {
            match = device;
            break;
        }
    }
    m_networkDevices.setSelectedNetworkDevice(match);
    // Called directly so the box is up to date on return, whether or not the provider announces a
    // change.
    refreshNetworkDevices();
}

void DirectConnectionPopup::onSave() {
    // Stored for either type, so a TCP connection carries the currently chosen serial port along
    // in its settings.
    m_copy.serialPort = chosenSerialPort();
    if (m_copy.connType == device::ConnectionType::serial && !validateTypedPort()) {
        return;
    }
    // Serial with a port passes straight through. TCP goes on to the address check, and serial
    // without a port ends here with the dialog still open.
    if (m_copy.connType != device::ConnectionType::serial || !m_copy.serialPort) {
        // Without a port only an address can do; the serial section shows no address field.
        if (m_copy.connType == device::ConnectionType::serial || !validateForm()) {
            return;
        }
    }
    // Set before the dialog closes: if the operator saves before afterFirstFrame() has run, that
    // method must not disconnect the connection requested here.
    m_connectRequested = true;
    // After accept() below, the method uses local variables alone, so it does not depend on the
    // popup still existing by then.
    services::ReaderDeviceConnector& connector = m_connector;
    services::ConnectionSettings settings = m_copy;
    // The new transport is in place before the first wait, so connect() below already uses it.
    auto apply = connector.setConnectionSettings(settings, true);
    rfid::startDetached(std::move(apply), QStringLiteral("applying connection settings"));
    if (ScaffoldDialog* dialog = ScaffoldDialog::of(this)) {
        dialog->accept();
    }
    rfid::startDetached(connector.connect(), QStringLiteral("connect"));
}

// Brings all widgets in line with the copy and the services. It may be called repeatedly:
// setChecked() can emit toggled, but the handlers compare with the connection type in the copy and
// do nothing when it is the same.
void DirectConnectionPopup::rebuild() {
    const bool serial = m_copy.connType == device::ConnectionType::serial;
    m_serialOption->setChecked(serial);
    m_tcpOption->setChecked(!serial);
    m_tcpSection->setVisible(!serial);
    m_serialSection->setVisible(serial);
    refreshNetworkDevices();
    refreshSerialPorts();
    refreshActionButton();
}

void DirectConnectionPopup::refreshNetworkDevices() {
    const QList<services::LocalNetworkDevice> devices = m_networkDevices.localNetworkDevices();
    const bool any = !devices.isEmpty();
    m_deviceBox->setVisible(any);
    m_noDeviceLabel->setVisible(!any);

    QStringList names;
    for (const services::LocalNetworkDevice& device : devices) {
        names << device.name;
    }
    // The names now in the box are collected so it is refilled only when they differ; a mere
    // change of selection or scan state leaves the items alone.
    QStringList shown;
    for (int i = 0; i < m_deviceBox->count(); ++i) {
        shown << m_deviceBox->itemText(i);
    }
    const QSignalBlocker blocker(m_deviceBox);
    if (shown != names) {
        m_deviceBox->clear();
        m_deviceBox->addItems(names);
    }
    const auto& selected = m_networkDevices.selectedNetworkDevice();
    // The items have the order of the device list, so a position in one is valid in the other. A
    // selected device that has left the list gives -1, which selects nothing.
    m_deviceBox->setCurrentIndex(selected ? static_cast<int>(devices.indexOf(*selected)) : -1);

    const bool scanning = m_networkDevices.isScanning();
    m_scanDevicesButton->setText(scanning ? QStringLiteral("Scanning...")
                                          : QStringLiteral("Scan Devices"));
    m_scanDevicesButton->setEnabled(!scanning);
}

void DirectConnectionPopup::refreshSerialPorts() {
    const QList<services::SerialPortInfo>& ports = m_serialPorts.ports();
    const auto& selected = m_serialPorts.selectedPort();
    // The box stays for a typed path when no port is offered.
    m_noPortLabel->setVisible(!selected.has_value());

    QStringList labels;
    for (const services::SerialPortInfo& port : ports) {
        labels << portLabel(port);
    }
    QStringList shown;
    for (int i = 0; i < m_portBox->count(); ++i) {
        shown << m_portBox->itemText(i);
    }
    // Without the blocker, clearing or refilling the box would emit editTextChanged, and
    // onSerialPortEdited() would drop or replace the typed path before it is written back below.
    const QSignalBlocker blocker(m_portBox);
    if (shown != labels) {
        m_portBox->clear();
        m_portBox->addItems(labels);
    }
    if (m_typedPort) {
        // The index is reset before the text is set, because changing it to -1 empties the edit
        // field.
        m_portBox->setCurrentIndex(-1);
        m_portBox->setEditText(*m_typedPort);
    } else {
        m_portBox->setCurrentIndex(selected ? static_cast<int>(ports.indexOf(*selected)) : -1);
    }
    // This box has no signal blocker: setting the value it already has emits nothing, so a toggle
    // that leads back here does not loop.
    m_showAllPorts->setChecked(m_serialPorts.showsAllPorts());
}

// In every state but disconnected the button is disabled and reads "Disconnecting...", so a new
// connection cannot be started from it until the old one is closed.
void DirectConnectionPopup::refreshActionButton() {
    const bool disconnected =
        m_connector.connectionState() == services::DeviceConnectionState::disconnected;
    m_actionButton->setText(disconnected ? QStringLiteral("Connect")
                                         : QStringLiteral("Disconnecting..."));
    m_actionButton->setEnabled(disconnected);
}

}  // namespace tagbench::ui
