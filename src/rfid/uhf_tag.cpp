/*
 * Formats one tag sighting, its EPC, TID and RSSI, as a single line.
 */
#include "rfid/uhf_tag.h"

namespace tagbench::rfid {

QString UhfTag::toString() const {
    return QStringLiteral("{EPC:") + epc + QStringLiteral(", TID:") + tid +
           QStringLiteral(", RSSI:") + QString::number(rssi) + QLatin1Char('}');
}

}  // namespace tagbench::rfid
