#pragma once

#include <QString>

namespace tagbench::device {

// An error a transport reports through its error callbacks: what went wrong, and for errors of
// the operating system (serial ports) its error code, which callers inspect (13: no permission).
struct CommError {
    QString message;
    int osErrorCode = 0;
    QString stackTrace;
    // Raised by libserialport (as opposed to a socket error); callers react to its osErrorCode.
    bool fromSerialPort = false;
    // The serial port's path names no device (missing, or not a character device); the message
    // says which and why, for the operator.
    bool badPath = false;

    QString toString() const { return message; }
};

}  // namespace tagbench::device
