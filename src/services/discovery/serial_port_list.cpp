/*
 * Finds the maker's readers among the serial ports that libserialport lists. A scan collects the
 * port names, looks each one up again for its USB texts and keeps those whose manufacturer text
 * matches. The new list and selection are both in place before changed is emitted.
 */
#include "services/discovery/serial_port_list.h"

#include <QLoggingCategory>
#include <QStringList>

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
    // The array ends with a null pointer. Names are copied because the ports own their strings,
    // which go when the list is freed.
    for (sp_port** entry = list; *entry; ++entry) {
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

SerialPortList::SerialPortList(QObject* parent) : QObject(parent) {
    scan();
}

void SerialPortList::scan() {
    QList<SerialPortInfo> ports;
    for (const QString& name : listPortNames()) {
        const std::optional<SerialPortInfo> info = describePort(name);
        if (info && info->usbManufacturer.toLower().contains(kMakerName)) {
            ports << *info;
        }
    }
    m_ports = std::move(ports);
    // This replaces a selection made through setSelectedPort even if that port is still listed;
    // without a match the selection becomes empty.
    m_selected = m_ports.isEmpty() ? std::nullopt : std::optional(m_ports.last());
    emit changed();
}

void SerialPortList::setSelectedPort(const std::optional<SerialPortInfo>& port) {
    m_selected = port;
    emit changed();
}

}  // namespace tagbench::services
