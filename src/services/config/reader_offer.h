#pragma once

#include <QList>

#include "rfid/membank.h"

namespace tagbench::reader {
class ReaderSettings;
}  // namespace tagbench::reader

namespace tagbench::services {

// What the connected reader offers the operator's screens: its family, its inventory report and
// the memory banks of its tag operations, in the order the screens list them.
struct ReaderOffer {
    bool uhf = false;
    bool hf = false;
    bool inventoryReport = false;
    QList<rfid::Membank> readMembanks;
    QList<rfid::Membank> writeMembanks;
    QList<rfid::Membank> lockMembanks;
};

ReaderOffer offerOf(const reader::ReaderSettings& settings);

}  // namespace tagbench::services
