#pragma once

#include <QString>

namespace tagbench::rfid {

// The four switches of a UHF inventory: only new tags, RSSI, TID, fast start.
struct UhfInvSettings {
    bool ont = false;
    bool rssi = false;
    bool tid = false;
    bool fs = false;

    // "ont,rssi,tid,fs" with each switch as 1 or 0, as the reader's AT+INVS command takes them.
    QString toProtocolString() const;
    QString toString() const;
};

}  // namespace tagbench::rfid
