#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "reader/settings/reader_settings.h"

namespace tagbench::reader {

class UhfReaderSettings : public ReaderSettings {
public:
    UhfReaderSettings(QList<int> possiblePowerValues, QStringList possibleRegionValues);

    // Power levels the model accepts, in the reader's unit and order.
    QList<int> possiblePowerValues;
    QList<int> possibleQValues;
    QStringList possibleRegionValues;

    std::optional<QList<int>> outputPower;  // one entry per antenna
    std::optional<int> qMax;
    std::optional<int> qMin;
    std::optional<int> qStart;
    std::optional<QString> region;
    QList<int> muxAntenna{1};  // antennas counted from 1

    // Smallest and largest possible power value (0 for a model without any).
    int minPower() const;
    int maxPower() const;

    bool isUhfDevice() const override { return true; }
    bool isActive() const override;
};

}  // namespace tagbench::reader
