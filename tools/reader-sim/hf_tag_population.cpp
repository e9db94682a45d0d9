/*
 * Builds the simulated tags from a seed and finds them again by UID. For each tag the constructor
 * picks the kind, draws a unique UID, allocates the memory and then lets the fill function for its
 * memory type write the delivery contents. All random data comes from one generator in a fixed
 * order, so an extra or moved draw changes every tag after it.
 */
#include "hf_tag_population.h"

#include <QRandomGenerator>
#include <utility>

#include "hf_mifare_access.h"

namespace tagbench::sim {

namespace {

// ISO 15693 UIDs start with E0 and the maker code; ISO 14443 7-byte UIDs with the maker code.
constexpr char kMakerCode = 0x04;
const QByteArray kDefaultMfcKey = QByteArray::fromHex("FFFFFFFFFFFF");
// A fresh Mifare Classic card carries one value block, so values can be tried at once.
constexpr int kPresetValueBlock = 4;
constexpr qint32 kPresetValue = 100;

QByteArray randomBytes(QRandomGenerator& random, int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = static_cast<char>(random.bounded(256));
    }
    return bytes;
}

// The fixed leading bytes count towards uidBytes: 2 + 6 for eight-byte UIDs and 1 + 6 for
// seven-byte ones. Four-byte UIDs are random throughout.
QByteArray makeUid(const HfTagKind& kind, QRandomGenerator& random) {
    switch (kind.uidBytes) {
        case 8:
            return QByteArray::fromHex("E0") + kMakerCode + randomBytes(random, 6);
        case 7:
            return kMakerCode + randomBytes(random, 6);
        default:
            return randomBytes(random, kind.uidBytes);
    }
}

// A Type 5 capability container for the whole memory and an empty NDEF message.
void formatType5(HfTag& tag) {
    // For 80 blocks of 4 bytes the area is 320 - 4 = 316 bytes, and the size byte becomes 316 / 8
    // = 39, rounded down.
    const int areaBytes = tag.kind->blockCount * tag.kind->blockSize - 4;
    tag.setBlock(0, QByteArray::fromHex("E140") + char(areaBytes / 8) + char(0x01));
    tag.setBlock(1, QByteArray::fromHex("0300FE00"));
}

void fillMifareClassic(HfTag& tag, const QList<SimOptions::MfcSectorKeys>& mfcKeys) {
    // The check byte is the XOR of the four UID bytes. UID, check byte, SAK, two fixed bytes and
    // eight more add up to the 16 bytes of block 0.
    const quint8 bcc = static_cast<quint8>(tag.uid[0] ^ tag.uid[1] ^ tag.uid[2] ^ tag.uid[3]);
    const quint8 sak = tag.kind->blockCount > 64 ? 0x18 : tag.kind->blockCount > 20 ? 0x08 : 0x09;
    QByteArray manufacturer = tag.uid + char(bcc) + char(sak) + QByteArray::fromHex("0400");
    manufacturer.append(QByteArray::fromHex("6263646566676869"));
    tag.setBlock(0, manufacturer);
    for (int sector = 0; sector < HfTag::sectorCount(tag.kind->blockCount); ++sector) {
        tag.sectors.append(MfcSector{kDefaultMfcKey, kDefaultMfcKey});
    }
    for (const SimOptions::MfcSectorKeys& keys : mfcKeys) {
        // One key list serves all card sizes: keys for sector 20 apply to a 4K card and are
        // skipped on a 1K card with its 16 sectors. If a sector is listed twice, the last entry
        // wins.
        if (keys.sector < tag.sectors.size()) {
            tag.sectors[keys.sector].keyA = keys.keyA;
            tag.sectors[keys.sector].keyB = keys.keyB;
        }
    }
    tag.setBlock(kPresetValueBlock, mfcValueBlock(kPresetValue, kPresetValueBlock));
}

void fillUltralight(HfTag& tag) {
    const QByteArray& uid = tag.uid;
    // The seven-byte UID is spread over pages 0 to 2 with two check bytes. The first also covers
    // the cascade tag 0x88, which a reader sees ahead of the first three UID bytes during
    // anticollision.
    const char bcc0 = static_cast<char>(0x88 ^ uid[0] ^ uid[1] ^ uid[2]);
    const char bcc1 = static_cast<char>(uid[3] ^ uid[4] ^ uid[5] ^ uid[6]);
    tag.setBlock(0, uid.left(3) + bcc0);
    tag.setBlock(1, uid.mid(3, 4));
    tag.setBlock(2, QByteArray(1, bcc1) + QByteArray::fromHex("480000"));
    tag.setBlock(3, QByteArray::fromHex(tag.kind->capabilityContainer));
    if (!tag.kind->hasConfiguration()) {
        return;
    }
    // Delivery state: strong modulation on (NTAG), no protection (AUTH0 beyond the memory),
    // password FFFFFFFF, PACK 0000.
    const int cfg = tag.kind->configPage;
    // The four pages from cfg on must exist: on NTAG_213 they are 41 to 44, the last of its 45
    // pages.
    tag.setBlock(cfg, QByteArray::fromHex(tag.kind->mirror ? "040000FF" : "000000FF"));
    tag.setBlock(cfg + 1, QByteArray::fromHex("00050000"));
    tag.setBlock(cfg + 2, QByteArray::fromHex("FFFFFFFF"));
    tag.setBlock(cfg + 3, QByteArray::fromHex("00000000"));
}

}  // namespace

HfTagPopulation::HfTagPopulation(int count, quint32 seed,
                                 const QList<SimOptions::MfcSectorKeys>& mfcKeys, int fieldSize)
    : m_field(fieldSize) {
    QRandomGenerator random(seed ^ 0x4f15e7u);
    const QList<HfTagKind>& kinds = HfTagKinds::all();
    m_tags.reserve(count);
    for (int i = 0; i < count; ++i) {
        HfTag tag;
        tag.kind = &kinds[i % kinds.size()];
        // A UID already taken is drawn again, which keeps the index one to one with the tags.
        do {
            tag.uid = makeUid(*tag.kind, random);
            tag.uidHex = tag.uid.toHex().toUpper();
        } while (m_indexByUid.contains(tag.uidHex));
        m_indexByUid.insert(tag.uidHex, i);
        // Memory gets its full size before any fill function runs, because setBlock() replaces
        // bytes in place.
        tag.memory = QByteArray(tag.kind->blockCount * tag.kind->blockSize, '\0');
        switch (tag.kind->memory) {
            case HfMemory::Iso15Blocks:
                tag.memory = randomBytes(random, static_cast<int>(tag.memory.size()));
                if (tag.kind->ndefFormatted) {
                    formatType5(tag);
                }
                break;
            case HfMemory::MifareClassic:
                fillMifareClassic(tag, mfcKeys);
                break;
            case HfMemory::UltralightPages:
                fillUltralight(tag);
                break;
            case HfMemory::None:
                break;
        }
        m_tags.append(std::move(tag));
    }
}

int HfTagPopulation::indexOf(const QByteArray& uidHex) const {
    // Keys are stored in upper case, so the argument is converted to match.
    return m_indexByUid.value(uidHex.toUpper(), -1);
}

}  // namespace tagbench::sim
