/*
 * Builds the log text of a memory access, with the data bytes as decimal numbers.
 */
#include "rfid/uhf_rw_result.h"

namespace tagbench::rfid {

QString UhfRwResult::toString() const {
    QString bytes;
    // Two brackets plus at most five characters per byte, as in "255, ".
    bytes.reserve(2 + data.size() * 5);
    bytes += QLatin1Char('[');
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i > 0) {
            bytes += QLatin1String(", ");
        }
        // char may be signed; the cast makes 0xFF print as 255, not -1.
        bytes += QString::number(static_cast<quint8>(data.at(i)));
    }
    bytes += QLatin1Char(']');
    return QStringLiteral("EPC=") + epc + QStringLiteral(";OK=") +
           (ok ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(",DATA=") +
           bytes;
}

}  // namespace tagbench::rfid
