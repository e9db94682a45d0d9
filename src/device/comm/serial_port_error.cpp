/*
 * Turns libserialport result codes into CommError values. Only SP_ERR_FAIL consults the operating
 * system's last error; the other codes get their own text and leave osErrorCode at 0.
 */
#include "device/comm/serial_port_error.h"

namespace tagbench::device {

QString lastSerialPortErrorText() {
    char* text = sp_last_error_message();
    const QString message = QString::fromLocal8Bit(text);
    // libserialport allocated the text, so it is copied into message before being freed.
    sp_free_error_message(text);
    return message;
}

CommError serialPortError(sp_return result, const char* where) {
    CommError error;
    error.stackTrace = QString::fromLatin1(where);
    error.fromSerialPort = true;
    switch (result) {
        case SP_ERR_FAIL:
            // Code and text describe the latest system error, so convert a failure before another
            // call can replace it.
            error.osErrorCode = sp_last_error_code();
            error.message = lastSerialPortErrorText();
            break;
        case SP_ERR_ARG:
            error.message = QStringLiteral("Invalid serial port or argument");
            break;
        case SP_ERR_MEM:
            error.message = QStringLiteral("Out of memory");
            break;
        case SP_ERR_SUPP:
            error.message = QStringLiteral("Operation not supported by the serial port");
            break;
        default:
            error.message = QStringLiteral("Serial port error %1").arg(static_cast<int>(result));
            break;
    }
    return error;
}

}  // namespace tagbench::device
