/*
 * Supplies the choices an AT UHF reader offers: power levels, regions, sessions, RF modes and
 * memory banks. The constructor fills the stored lists, while RF modes and banks are computed on
 * each call.
 */
#include "reader/settings/uhf_at_reader_settings.h"

namespace tagbench::reader {

UhfAtReaderSettings::UhfAtReaderSettings(QList<int> possiblePowerValues,
                                         QStringList possibleRegionValues)
    : UhfReaderSettings(std::move(possiblePowerValues), std::move(possibleRegionValues)),
      possibleSessionValues{QStringLiteral("AUTO"), QStringLiteral("0"), QStringLiteral("1"),
                            QStringLiteral("2"), QStringLiteral("3")} {}

// Static because the constructor uses it as a default argument, where no object exists yet.
QList<int> UhfAtReaderSettings::defaultPowerValues() {
    return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}

QStringList UhfAtReaderSettings::defaultRegionValues() {
    return {QStringLiteral("ETSI"), QStringLiteral("FCC")};
}

// The match is exact and case-sensitive. Any other region, even an empty one, gets the shorter
// list, whose five modes also appear in the FCC list.
QList<int> UhfAtReaderSettings::possibleRfModeValues(const QString& region) const {
    if (region == QLatin1String("FCC")) {
        return {103, 120, 222, 223, 241, 244, 285, 302, 323, 344, 345};
    }
    return {222, 223, 241, 244, 285};
}

QList<rfid::Membank> UhfAtReaderSettings::readMembanks() const {
    return {rfid::Membank::epc, rfid::Membank::tid, rfid::Membank::user};
}

// TID is missing here and from the lockable banks: it is offered for reading only.
QList<rfid::Membank> UhfAtReaderSettings::writeMembanks() const {
    return {rfid::Membank::epc, rfid::Membank::user};
}

QList<rfid::Membank> UhfAtReaderSettings::lockMembanks() const {
    return {rfid::Membank::epc, rfid::Membank::user, rfid::Membank::lock, rfid::Membank::kill};
}

}  // namespace tagbench::reader
