/*
 * Names the last field of an identity for messages and fills that field of a template with a
 * serial, which for GIAI and SSCC sits in the reference.
 */
#include "rfid/epc_identity.h"

namespace tagbench::rfid {

QString serialFieldName(epc::Kind kind) {
    switch (kind) {
        case epc::Kind::sgtin:
        case epc::Kind::grai:
            return QStringLiteral("serial");
        case epc::Kind::sgln:
            return QStringLiteral("extension");
        case epc::Kind::sscc:
            return QStringLiteral("serial reference");
        case epc::Kind::giai:
            return QStringLiteral("asset reference");
    }
    return QStringLiteral("serial");
}

EpcIdentity withSerial(const EpcIdentity& identity, const QString& serial) {
    EpcIdentity filled = identity;
    filled.serialPlaceholder = false;
    switch (identity.kind) {
        case epc::Kind::giai:
            filled.reference = serial;
            break;
        case epc::Kind::sscc: {
            // Extension digit and serial reference together have 17 digits minus the prefix.
            const int digits = 17 - static_cast<int>(identity.companyPrefix.size());
            // A 7-digit prefix leaves 10 digits, so "42" becomes "0000000042". A serial that is
            // too long is passed on unchanged, and encodeEpc refuses it by its digit count.
            filled.reference =
                serial.size() < digits ? serial.rightJustified(digits, u'0') : serial;
            break;
        }
        default:
            filled.serial = serial;
            break;
    }
    return filled;
}

}  // namespace tagbench::rfid
