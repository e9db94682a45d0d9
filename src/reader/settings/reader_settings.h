#pragma once

#include <QList>

#include "rfid/membank.h"

namespace tagbench {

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
    virtual QList<Membank> readMembanks() const { return {}; }
    virtual QList<Membank> writeMembanks() const { return {}; }
    virtual QList<Membank> lockMembanks() const { return {}; }

    virtual bool hasBeeper() const { return false; }
    virtual bool hasOutputs() const { return false; }
    virtual bool hasInputs() const { return false; }
    virtual bool isUhfDevice() const { return false; }
    virtual bool isHfDevice() const { return false; }
    virtual bool supportsInventoryReport() const { return false; }
    // Whether the values the configuration tree is built from are known.
    virtual bool isActive() const = 0;

protected:
    ReaderSettings() = default;
    ReaderSettings(const ReaderSettings&) = default;
    ReaderSettings& operator=(const ReaderSettings&) = default;
};

}  // namespace tagbench
