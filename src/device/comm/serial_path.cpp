/*
 * Checks a serial port path by length, then by existence, then by file type, and turns the first
 * check that fails into a message with an error code.
 */
#include "device/comm/serial_path.h"

#include <sys/stat.h>
#include <QByteArray>
#include <cerrno>
#include <cstring>

namespace tagbench::device {

std::optional<SerialPathFault> serialPathFault(const QString& path) {
    const QByteArray bytes = path.toLocal8Bit();
    if (bytes.size() > kMaxSerialPathBytes) {
        return SerialPathFault{
            QStringLiteral("Serial port path longer than %1 bytes").arg(kMaxSerialPathBytes), 0};
    }
    struct stat status {};
    if (bytes.isEmpty() || ::stat(bytes.constData(), &status) != 0) {
        // An empty path never reaches stat, so errno says nothing about it; ENOENT takes its place
        // and the path is reported as one that does not exist.
        const int error = bytes.isEmpty() ? ENOENT : errno;
        if (error == ENOENT || error == ENOTDIR) {
            return SerialPathFault{
                QStringLiteral("No serial port at %1: the path does not exist").arg(path), error};
        }
        return SerialPathFault{QStringLiteral("No serial port at %1: %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(error))),
                               error};
    }
    if (!S_ISCHR(status.st_mode)) {
        return SerialPathFault{
            QStringLiteral("No serial port at %1: not a character device").arg(path), 0};
    }
    return std::nullopt;
}

}  // namespace tagbench::device
