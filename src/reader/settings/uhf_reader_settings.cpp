/*
 * Holds the value choices common to UHF readers, derives the power limits from them and decides
 * when the record counts as loaded.
 */
#include "reader/settings/uhf_reader_settings.h"

#include <algorithm>

namespace tagbench::reader {

namespace {
QList<int> qValueRange() {
    QList<int> values;
    // Both ends are included, giving 16 values from 0 to 15.
    for (int q = 0; q <= 15; ++q) {
        values.append(q);
    }
    return values;
}
}  // namespace

UhfReaderSettings::UhfReaderSettings(QList<int> possiblePowerValues,
                                     QStringList possibleRegionValues)
    : possiblePowerValues(std::move(possiblePowerValues)),
      possibleQValues(qValueRange()),
      possibleRegionValues(std::move(possibleRegionValues)) {}

int UhfReaderSettings::minPower() const {
    // An empty list has no element to dereference. Otherwise the whole list is scanned, so its
    // order does not matter.
    if (possiblePowerValues.isEmpty()) {
        return 0;
    }
    return *std::min_element(possiblePowerValues.cbegin(), possiblePowerValues.cend());
}

int UhfReaderSettings::maxPower() const {
    if (possiblePowerValues.isEmpty()) {
        return 0;
    }
    return *std::max_element(possiblePowerValues.cbegin(), possiblePowerValues.cend());
}

bool UhfReaderSettings::isActive() const {
    // Tests whether each value is present, not what it is: a qStart of 0 counts as known.
    return region && outputPower && qStart && qMax && qMin;
}

}  // namespace tagbench::reader
