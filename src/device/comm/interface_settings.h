#pragma once

namespace tagbench::device {

// Common base of the settings records of the transports.
struct InterfaceSettings {
    friend bool operator==(const InterfaceSettings&, const InterfaceSettings&) = default;
};

}  // namespace tagbench::device
