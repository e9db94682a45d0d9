/*
 * Renders the four inventory switches as text, once as bare digits and once as labelled words.
 */
#include "rfid/uhf_inv_settings.h"

namespace tagbench::rfid {

namespace {
QString flag(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
}  // namespace

QString UhfInvSettings::toProtocolString() const {
    // With ont and tid on and the others off this gives "1,0,1,0"; the length is seven for any
    // setting.
    const QChar digits[] = {QChar(ont ? '1' : '0'), QChar(','), QChar(rssi ? '1' : '0'), QChar(','),
                            QChar(tid ? '1' : '0'), QChar(','), QChar(fs ? '1' : '0')};
    return QString(digits, 7);
}

QString UhfInvSettings::toString() const {
    return QStringLiteral("ONT=") + flag(ont) + QStringLiteral(";RSSI=") + flag(rssi) +
           QStringLiteral(";TID=") + flag(tid) + QStringLiteral(";FS=") + flag(fs);
}

}  // namespace tagbench::rfid
