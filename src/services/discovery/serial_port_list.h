#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace tagbench::services {

// A serial port as libserialport describes it.
struct SerialPortInfo {
    QString name;
    QString description;
    // Empty for ports that are not USB devices or whose descriptor lacks the text.
    QString usbManufacturer;
    QString usbProduct;

    friend bool operator==(const SerialPortInfo&, const SerialPortInfo&) = default;
};

// The serial ports of the maker's USB readers, recognised by the manufacturer text of their USB
// descriptor. Scanned at construction and whenever asked.
class SerialPortList : public QObject {
    Q_OBJECT
public:
    explicit SerialPortList(QObject* parent = nullptr);

    // Rebuilds the list in libserialport's order; the last port found becomes the selection.
    void scan();

    const QList<SerialPortInfo>& ports() const { return m_ports; }
    const std::optional<SerialPortInfo>& selectedPort() const { return m_selected; }
    void setSelectedPort(const std::optional<SerialPortInfo>& port);

signals:
    void changed();

private:
    QList<SerialPortInfo> m_ports;
    std::optional<SerialPortInfo> m_selected;
};

}  // namespace tagbench::services
