/*
 * Turns sent bytes into a line for the tap's listeners.
 */
#include "device/line_tap.h"

#include <QMetaMethod>

namespace tagbench::device {

void LineTap::noteSentBytes(const QByteArray& bytes) {
    // Spares the string conversion when nobody listens; otherwise "AT\r\n" is emitted as "AT".
    if (!isSignalConnected(QMetaMethod::fromSignal(&LineTap::lineSent))) {
        return;
    }
    qsizetype size = bytes.size();
    while (size > 0 && (bytes.at(size - 1) == '\r' || bytes.at(size - 1) == '\n')) {
        --size;
    }
    emit lineSent(QString::fromLatin1(bytes.constData(), size));
}

}  // namespace tagbench::device
