#pragma once

#include <QString>

namespace tagbench {

// An error a transport reports through its error callbacks: what went wrong, and for errors of
// the operating system (serial ports) its error code, which callers inspect (13: no permission).
struct CommError {
    QString message;
    int osErrorCode = 0;
    QString stackTrace;

    QString toString() const { return message; }
};

}  // namespace tagbench
