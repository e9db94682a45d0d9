#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "rfid/membank.h"
#include "rfid/uhf_inv_settings.h"

namespace tagbench::reader {

// What a connected model can do, and the device values its reader last read or wrote. Readers
// write the fields; everything else only reads them. The record itself does no I/O.
class ReaderSettings {
public:
    virtual ~ReaderSettings() = default;

    int antennaCount = 1;
    QList<bool> outputStates;  // true = high
    QList<bool> inputStates;   // true = high
    int inventoryAntenna = 1;  // counted from 1

    // Banks in the order the tag operation screens offer them.
    virtual QList<rfid::Membank> readMembanks() const { return {}; }
    virtual QList<rfid::Membank> writeMembanks() const { return {}; }
    virtual QList<rfid::Membank> lockMembanks() const { return {}; }

    // The most antennas, and input and output pins (each), any catalogue model has.
    static constexpr int kMostAntennas = 4;
    static constexpr int kMostPins = 4;
    // How many antennas and pins of each direction the model has: a reader that reports more is
    // refused. A record made outside the catalogue takes as many as the largest model.
    virtual int modelAntennas() const { return kMostAntennas; }
    virtual int modelPins() const { return kMostPins; }

    virtual bool hasBeeper() const { return false; }
    virtual bool hasOutputs() const { return false; }
    virtual bool hasInputs() const { return false; }
    virtual bool isUhfDevice() const { return false; }
    virtual bool isHfDevice() const { return false; }
    virtual bool supportsInventoryReport() const { return false; }
    // The HF reader mode as the reader reports it ("AUTO", "ISO15", "ISO14A"), once known.
    virtual std::optional<QString> readerMode() const { return std::nullopt; }
    // The UHF inventory switches as last read or written, once known.
    virtual std::optional<rfid::UhfInvSettings> knownInventorySettings() const {
        return std::nullopt;
    }
    // Keeps switches the reader accepted, for records that hold them.
    virtual void rememberInventorySettings(const rfid::UhfInvSettings&) {}
    // Whether the values the configuration tree is built from are known.
    virtual bool isActive() const = 0;

protected:
    ReaderSettings() = default;
    ReaderSettings(const ReaderSettings&) = default;
    ReaderSettings& operator=(const ReaderSettings&) = default;
};

}  // namespace tagbench::reader
