#pragma once

#include <QByteArray>
#include <QString>

namespace tagbench::rfid {

// Outcome of a UHF memory read or write on one tag; data is empty for writes and failed reads.
struct UhfRwResult {
    QString epc;
    bool ok = false;
    QByteArray data;

    // "EPC=<epc>;OK=<true|false>,DATA=[1, 2, 255]" for log lines.
    QString toString() const;
};

}  // namespace tagbench::rfid
