#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace tagbench::services {

// C1C2C3 of the four access groups of a Mifare Classic sector (three data groups, then the
// trailer), each as a three-bit number with C1 the highest.
using MfcAccessGroups = std::array<int, 4>;

// The access conditions held in bytes 6 to 8 of a sector trailer. Each bit is stored twice, once
// inverted; nothing when the copies disagree (a card blocks such a sector for good).
std::optional<MfcAccessGroups> mfcAccessGroups(const QByteArray& trailer);
// Bytes 6 to 8 for these access conditions.
QByteArray mfcAccessBytes(const MfcAccessGroups& groups);
// Whether a trailer with these conditions leaves neither key the right to change the keys or
// the access bits again: the keys stay as they are for good.
bool mfcKeysFrozen(int trailerBits);
// "001" for C1 = 0, C2 = 0, C3 = 1.
QString mfcBitsText(int bits);

}  // namespace tagbench::services
