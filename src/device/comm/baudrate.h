#pragma once

#include <algorithm>
#include <array>

namespace tagbench::device {

// Serial baud rates; each member's value is its rate in bits per second.
enum class Baudrate { b115200 = 115200 };

constexpr int baudrateValue(Baudrate rate) {
    return static_cast<int>(rate);
}

// The rates the serial ports of the system can be set to; any other number is a broken setting.
inline constexpr std::array<int, 30> kSerialBaudrates = {
    50,     75,     110,     134,     150,     200,     300,     600,     1200,    1800,
    2400,   4800,   9600,    19200,   38400,   57600,   115200,  230400,  460800,  500000,
    576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};

constexpr bool isSerialBaudrate(int rate) {
    return std::find(kSerialBaudrates.begin(), kSerialBaudrates.end(), rate) !=
           kSerialBaudrates.end();
}

}  // namespace tagbench::device
