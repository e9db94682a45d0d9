#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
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

// The serial ports the connection dialog offers: by default those of the maker's USB readers,
// recognised by the manufacturer text of their USB descriptor; on request every port, the
// maker's first. Scanned at construction and whenever asked.
class SerialPortList : public QObject {
    Q_OBJECT
public:
    // Every port the system has, in its own order.
    using PortSource = std::function<QList<SerialPortInfo>()>;

    // More ports than any machine has; the rest of a longer list is left out with a log line.
    static constexpr qsizetype kMaxPorts = 512;

    explicit SerialPortList(QObject* parent = nullptr);
    explicit SerialPortList(PortSource source, QObject* parent = nullptr);

    // The ports libserialport lists.
    static QList<SerialPortInfo> systemPorts();
    static bool isMakersPort(const SerialPortInfo& port);
    // The ports to offer from those listed, keeping the listed order within each group.
    static QList<SerialPortInfo> offeredPorts(const QList<SerialPortInfo>& listed, bool showAll);

    // Rebuilds the list; the last of the maker's ports becomes the selection, or the first
    // port of all when none of them is listed.
    void scan();

    const QList<SerialPortInfo>& ports() const { return m_ports; }
    const std::optional<SerialPortInfo>& selectedPort() const { return m_selected; }
    void setSelectedPort(const std::optional<SerialPortInfo>& port);

    bool showsAllPorts() const { return m_showAll; }
    // Rescans with the new choice.
    void setShowAllPorts(bool showAll);

signals:
    void changed();

private:
    PortSource m_source;
    bool m_showAll = false;
    QList<SerialPortInfo> m_ports;
    std::optional<SerialPortInfo> m_selected;
};

}  // namespace tagbench::services
