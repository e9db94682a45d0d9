#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tagbench::rfid {

// The start of a UHF tag's TID memory, read from its first byte: the allocation class, and for
// the GS1 class (E2h) the mask designer and the model number, named where the allocation list
// this program carries knows them; for the ISO/IEC 7816-6 class (E0h) the chip maker's code.
struct TidInfo {
    int allocationClass = 0;
    QString className;
    std::optional<int> maskDesigner;
    QString maskDesignerName;  // empty where the list does not know it
    std::optional<int> model;
    QString modelName;  // empty where the list does not know it
    bool extendedTid = false;

    // "Class E2h (GS1 EPCglobal) · Mask designer Impinj (001h) · Model Monza R6 (160h)".
    QString toText() const;
};

// Nothing for fewer than the bytes the class needs (four for E2h, two for E0h) or a class the
// list does not know.
std::optional<TidInfo> decodeTid(const QByteArray& tid);

}  // namespace tagbench::rfid
