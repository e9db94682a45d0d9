#include "services/discovery/serial_port_list.h"

#include <QLoggingCategory>
#include <QStringList>
#include <algorithm>

#include <libserialport.h>

namespace tagbench::services {

Q_LOGGING_CATEGORY(lcSerialDiscovery, "tagbench.discovery.serial")

namespace {

// Must stay in lower case, because scan lowers the manufacturer text before searching it.
const QLatin1String kMakerName("orvanto");

QStringList listPortNames() {
    sp_port** list = nullptr;
    if (sp_list_ports(&list) != SP_OK) {
        char* message = sp_last_error_message();
        qCWarning(lcSerialDiscovery) << "Could not list the serial ports:" << message;
        sp_free_error_message(message);
        return {};
    }
    QStringList names;
    for (sp_port** entry = list; *entry; ++entry) {
        if (names.size() == SerialPortList::kMaxPorts) {
            qCWarning(lcSerialDiscovery)
                << "Serial port list cut at" << SerialPortList::kMaxPorts << "ports";
            break;
        }
        names << QString::fromLocal8Bit(sp_get_port_name(*entry));
    }
    sp_free_port_list(list);
    return names;
}

// libserialport gives null for a text the port lacks; as an empty string it never matches the
// maker's name.
QString text(const char* value) {
    return value ? QString::fromUtf8(value) : QString();
}

std::optional<SerialPortInfo> describePort(const QString& name) {
    sp_port* port = nullptr;
    // A port that vanished since it was listed can fail here; scan then skips it.
    if (sp_get_port_by_name(name.toLocal8Bit().constData(), &port) != SP_OK) {
        return std::nullopt;
    }
    SerialPortInfo info{name, text(sp_get_port_description(port)),
                        text(sp_get_port_usb_manufacturer(port)),
                        text(sp_get_port_usb_product(port))};
    sp_free_port(port);
    return info;
}

}  // namespace

SerialPortList::SerialPortList(QObject* parent) : SerialPortList(&systemPorts, parent) {}

SerialPortList::SerialPortList(PortSource source, QObject* parent)
    : QObject(parent), m_source(std::move(source)) {
    scan();
}

QList<SerialPortInfo> SerialPortList::systemPorts() {
    QList<SerialPortInfo> ports;
    for (const QString& name : listPortNames()) {
        if (const std::optional<SerialPortInfo> info = describePort(name)) {
            ports << *info;
        }
    }
    return ports;
}

bool SerialPortList::isMakersPort(const SerialPortInfo& port) {
    return port.usbManufacturer.toLower().contains(kMakerName);
}

QList<SerialPortInfo> SerialPortList::offeredPorts(const QList<SerialPortInfo>& listed,
                                                   bool showAll) {
    QList<SerialPortInfo> ports = listed.first(std::min(listed.size(), kMaxPorts));
    const auto others = std::stable_partition(ports.begin(), ports.end(), &isMakersPort);
    if (!showAll) {
        ports.erase(others, ports.end());
    }
    return ports;
}

void SerialPortList::scan() {
    m_ports = offeredPorts(m_source(), m_showAll);
    const auto lastMakers = std::find_if(m_ports.crbegin(), m_ports.crend(), &isMakersPort);
    if (lastMakers != m_ports.crend()) {
        m_selected = *lastMakers;
    } else {
        m_selected = m_ports.isEmpty() ? std::nullopt : std::optional(m_ports.first());
    }
    emit changed();
}

void SerialPortList::setSelectedPort(const std::optional<SerialPortInfo>& port) {
    m_selected = port;
    emit changed();
}

void SerialPortList::setShowAllPorts(bool showAll) {
    if (showAll == m_showAll) {
        return;
    }
    m_showAll = showAll;
    scan();
}

}  // namespace tagbench::services
