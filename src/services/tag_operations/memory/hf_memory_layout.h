#pragma once

#include <QList>
#include <QString>

#include "rfid/tag_type.h"

namespace tagbench::services {

// How the memory of an HF tag is laid out, for dumps and restores.
struct HfMemoryLayout {
    enum class Family { mifareClassic, ultralight, iso15 };
    // What a block holds: restores write data blocks by default, trailers and configuration only
    // when asked, and never the UID, the manufacturer block or what cannot be read back.
    enum class Role { data, uid, trailer, configuration, lock, secret };

    Family family = Family::iso15;
    int blockCount = 0;
    int blockSize = 4;
    // Ultralight family: first configuration page (CFG0), 0 without; dynamic lock page, 0 without.
    int configPage = 0;
    int lockPage = 0;

    int bytes() const { return blockCount * blockSize; }
    Role roleOf(int block) const;

    // Mifare Classic: sectors of four blocks, on 4K cards sixteen from block 128 on.
    int sectorCount() const;
    int sectorOf(int block) const;
    int firstBlock(int sector) const;
    int blocksIn(int sector) const;
    int trailerOf(int sector) const { return firstBlock(sector) + blocksIn(sector) - 1; }
    // The access group (0 to 3) that governs the block.
    int groupOf(int block) const;

    QString familyName() const;
};

// The layout of a tag of this type with that many blocks of that size (the block count the
// reader reported for the tag).
HfMemoryLayout hfMemoryLayout(rfid::TagType type, int blockCount, int blockSize);
// The block count the type is known to have, 0 when the type does not fix it.
int hfKnownBlockCount(rfid::TagType type);

}  // namespace tagbench::services
