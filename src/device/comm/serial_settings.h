#pragma once

#include <QString>
#include <utility>

#include "device/comm/baudrate.h"
#include "device/comm/interface_settings.h"

namespace tagbench::device {

// The serial line to a reader. Only portName and baudrate vary; the line format is fixed.
struct SerialSettings : InterfaceSettings {
    SerialSettings() = default;
    SerialSettings(QString portName, int baudrate)
        : portName(std::move(portName)), baudrate(baudrate) {}

    // The operating system's name of the port, as libserialport lists it.
    QString portName;
    int baudrate = baudrateValue(Baudrate::b115200);
    int dataBits = 8;
    // libserialport's coding: -1 keeps the port's current parity.
    int parity = -1;
    int stopBits = 1;

    friend bool operator==(const SerialSettings&, const SerialSettings&) = default;
};

}  // namespace tagbench::device
