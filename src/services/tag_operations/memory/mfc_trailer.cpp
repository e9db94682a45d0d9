#include "services/tag_operations/memory/mfc_trailer.h"

namespace tagbench::services {

namespace {

constexpr int kTrailerBytes = 16;
constexpr int kAccessStart = 6;

int bit(int value, int position) {
    return (value >> position) & 1;
}

}  // namespace

std::optional<MfcAccessGroups> mfcAccessGroups(const QByteArray& trailer) {
    if (trailer.size() < kTrailerBytes) {
        return std::nullopt;
    }
    const int b6 = quint8(trailer[kAccessStart]);
    const int b7 = quint8(trailer[kAccessStart + 1]);
    const int b8 = quint8(trailer[kAccessStart + 2]);
    const int c1 = b7 >> 4;
    const int c2 = b8 & 0x0F;
    const int c3 = b8 >> 4;
    if ((~b6 & 0x0F) != c1 || ((~b6 >> 4) & 0x0F) != c2 || (~b7 & 0x0F) != c3) {
        return std::nullopt;
    }
    MfcAccessGroups groups{};
    for (int group = 0; group < 4; ++group) {
        groups[group] = bit(c1, group) << 2 | bit(c2, group) << 1 | bit(c3, group);
    }
    return groups;
}

QByteArray mfcAccessBytes(const MfcAccessGroups& groups) {
    int c1 = 0;
    int c2 = 0;
    int c3 = 0;
    for (int group = 0; group < 4; ++group) {
        c1 |= bit(groups[group], 2) << group;
        c2 |= bit(groups[group], 1) << group;
        c3 |= bit(groups[group], 0) << group;
    }
    QByteArray bytes(3, '\0');
    bytes[0] = char(((~c2 & 0x0F) << 4) | (~c1 & 0x0F));
    bytes[1] = char((c1 << 4) | (~c3 & 0x0F));
    bytes[2] = char((c3 << 4) | c2);
    return bytes;
}

bool mfcKeysFrozen(int trailerBits) {
    // 010, 110 and 111: no key may write the keys, and none may write the access bits that
    // would give that right back.
    return trailerBits == 2 || trailerBits == 6 || trailerBits == 7;
}

QString mfcBitsText(int bits) {
    return QStringLiteral("%1%2%3").arg(bit(bits, 2)).arg(bit(bits, 1)).arg(bit(bits, 0));
}

}  // namespace tagbench::services
