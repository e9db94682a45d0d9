#pragma once

#include "reader/settings/uhf_reader_settings.h"
#include "rfid/uhf_inv_settings.h"

namespace tagbench::reader {

class UhfAtReaderSettings : public UhfReaderSettings {
public:
    // Power levels 0 to 9 and the regions "ETSI" and "FCC" unless the model says otherwise.
    explicit UhfAtReaderSettings(QList<int> possiblePowerValues = defaultPowerValues(),
                                 QStringList possibleRegionValues = defaultRegionValues());

    static QList<int> defaultPowerValues();
    static QStringList defaultRegionValues();

    std::optional<rfid::UhfInvSettings> inventorySettings;  // as last read from the reader
    std::optional<bool> fastId;
    std::optional<bool> tagFocus;
    std::optional<int> rfMode;
    // External multiplexer size on each output port: 0 (none), 4, 8 or 16.
    std::optional<QList<int>> multiplexer;
    std::optional<QString> session;
    QStringList possibleSessionValues;
    std::optional<bool> highOnTag;
    std::optional<int> highOnTagPin;
    std::optional<int> highOnTagDuration;  // in the reader's unit

    // RF modes offered for a region; a new list on every call.
    QList<int> possibleRfModeValues(const QString& region) const;

    QList<rfid::Membank> readMembanks() const override;
    QList<rfid::Membank> writeMembanks() const override;
    QList<rfid::Membank> lockMembanks() const override;
    bool supportsInventoryReport() const override { return true; }
    std::optional<rfid::UhfInvSettings> knownInventorySettings() const override {
        return inventorySettings;
    }
    void rememberInventorySettings(const rfid::UhfInvSettings& switches) override {
        inventorySettings = switches;
    }
};

}  // namespace tagbench::reader
