#pragma once

#include <QList>

#include "rfid/membank.h"

namespace tagbench {

class ReaderSettings;

// What the connected reader offers the operator's screens: its family, its inventory report and
// the memory banks of its tag operations, in the order the screens list them.
struct ReaderOffer {
    bool uhf = false;
    bool hf = false;
    bool inventoryReport = false;
    QList<Membank> readMembanks;
    QList<Membank> writeMembanks;
    QList<Membank> lockMembanks;
};

ReaderOffer offerOf(const ReaderSettings& settings);

}  // namespace tagbench
