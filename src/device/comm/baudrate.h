#pragma once

namespace tagbench {

// Serial baud rates; each member's value is its rate in bits per second.
enum class Baudrate { b115200 = 115200 };

constexpr int baudrateValue(Baudrate rate) {
    return static_cast<int>(rate);
}

}  // namespace tagbench
