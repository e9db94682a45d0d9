#pragma once

#include <QString>
#include <optional>

namespace tagbench::device {

// Longer than any device path the system accepts (PATH_MAX counts the terminating zero).
inline constexpr qsizetype kMaxSerialPathBytes = 4095;

struct SerialPathFault {
    QString message;
    // errno of the failed look-up; 0 when the path exists but cannot be a serial port.
    int osErrorCode = 0;
};

// Why a serial port path cannot be opened, in one line, or nothing when it names a character
// device: a path that is too long, does not exist or names something else.
std::optional<SerialPathFault> serialPathFault(const QString& path);

}  // namespace tagbench::device
