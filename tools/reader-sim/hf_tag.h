#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <array>

#include "hf_tag_kind.h"

namespace tagbench::sim {

// The keys and access conditions of one Mifare Classic sector. The sector trailer is built from
// these on every read, so its access bytes are always consistent.
struct MfcSector {
    QByteArray keyA;
    QByteArray keyB;
    // C1C2C3 of each block of the sector as a three-bit number (C1 the highest); trailer last.
    std::array<int, 4> access{0, 0, 0, 1};
    quint8 generalPurposeByte = 0x69;
};

// One simulated HF tag. Block memory is kept as bytes for every kind; what else a tag holds
// depends on its kind.
struct HfTag {
    const HfTagKind* kind = nullptr;
    QByteArray uid;  // most significant byte first, as the reader shows it
    QByteArray uidHex;
    QByteArray memory;  // blockCount * blockSize bytes

    // ISO 15693
    quint8 afi = 0;
    quint8 dsfid = 0;
    bool afiLocked = false;
    bool dsfidLocked = false;
    // ISO 15693 blocks and Ultralight pages locked for good, and (Ultralight) pages whose lock
    // bit is frozen by a block lock.
    QSet<int> lockedBlocks;
    QSet<int> frozenLockBits;

    // Mifare Classic
    QList<MfcSector> sectors;

    // NTAG and Ultralight EV1
    quint32 nfcCounter = 0;
    int failedPasswordAttempts = 0;
    bool passwordDisabled = false;

    QByteArray block(int index) const;
    void setBlock(int index, const QByteArray& data);
    bool hasBlock(int index) const { return index >= 0 && index < kind->blockCount; }
    QByteArray illegalBlock(int index) const;

    // Mifare Classic geometry: sectors of four blocks, and on 4K cards sectors of sixteen from
    // block 128 on, whose blocks share access conditions in groups of five.
    static int sectorOf(int block);
    static bool isTrailer(int block);
    // Index into MfcSector::access of the block (3 for the trailer).
    static int accessGroup(int block);
    static int sectorCount(int blockCount);
};

}  // namespace tagbench::sim
