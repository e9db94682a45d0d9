#pragma once

#include <QString>

namespace tagbench::rfid {

// One EPC Gen2 tag sighting as the reader reported it. tid is empty and rssi 0 when the inventory
// did not ask for them. Created for every sighting, so it stays a plain aggregate.
struct UhfTag {
    QString epc;
    QString tid;
    int rssi = 0;

    QString toString() const;
};

}  // namespace tagbench::rfid
