#pragma once

#include <QString>
#include <cstring>

namespace tagbench::rfid {

// The system's own text for an errno value ("No space left on device"), for one-line messages.
inline QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace tagbench::rfid
