#include "services/tag_operations/memory/hf_memory_layout.h"

namespace tagbench::services {

namespace {

constexpr int kSmallSectorBlocks = 128;
constexpr int kSmallSectors = 32;
// NTAG 21x and Ultralight EV1 end in CFG0, CFG1, PWD and PACK.
constexpr int kConfigPages = 4;

}  // namespace

int HfMemoryLayout::sectorCount() const {
    return blockCount <= kSmallSectorBlocks
               ? blockCount / 4
               : kSmallSectors + (blockCount - kSmallSectorBlocks) / 16;
}

int HfMemoryLayout::sectorOf(int block) const {
    return block < kSmallSectorBlocks ? block / 4
                                      : kSmallSectors + (block - kSmallSectorBlocks) / 16;
}

int HfMemoryLayout::firstBlock(int sector) const {
    return sector < kSmallSectors ? sector * 4 : kSmallSectorBlocks + (sector - kSmallSectors) * 16;
}

int HfMemoryLayout::blocksIn(int sector) const {
    return sector < kSmallSectors ? 4 : 16;
}

int HfMemoryLayout::groupOf(int block) const {
    const int offset = block - firstBlock(sectorOf(block));
    if (offset == blocksIn(sectorOf(block)) - 1) {
        return 3;
    }
    return blocksIn(sectorOf(block)) == 4 ? offset : offset / 5;
}

HfMemoryLayout::Role HfMemoryLayout::roleOf(int block) const {
    switch (family) {
        case Family::mifareClassic:
            if (block == 0) {
                return Role::uid;
            }
            return block == trailerOf(sectorOf(block)) ? Role::trailer : Role::data;
        case Family::ultralight:
            if (block < 3) {
                return Role::uid;  // UID, serial number check bytes and static lock bytes
            }
            if (block == 3) {
                return Role::configuration;  // capability container, one-time programmable
            }
            if (lockPage > 0 && block == lockPage) {
                return Role::lock;
            }
            if (configPage > 0 && block >= configPage) {
                // PWD and PACK never read back: a dump holds zeros there.
                return block >= configPage + 2 ? Role::secret : Role::configuration;
            }
            return Role::data;
        case Family::iso15:
            return Role::data;
    }
    return Role::data;
}

QString HfMemoryLayout::familyName() const {
    switch (family) {
        case Family::mifareClassic:
            return QStringLiteral("Mifare Classic");
        case Family::ultralight:
            return QStringLiteral("NTAG/Ultralight");
        case Family::iso15:
            return QStringLiteral("ISO 15693");
    }
    return {};
}

int hfKnownBlockCount(rfid::TagType type) {
    using T = rfid::TagType;
    struct Known {
        T type;
        int blocks;
    };
    static constexpr Known kKnown[] = {
        {T::MFC_1k, 64},    {T::MF_MINI, 20}, {T::NTAG_213, 45},  {T::NTAG_215, 135},
        {T::NTAG_216, 231}, {T::MF_UL, 16},   {T::MF_UL_EV1, 20}, {T::MF_UL_C, 48},
    };
    for (const Known& known : kKnown) {
        if (known.type == type) {
            return known.blocks;
        }
    }
    return 0;
}

HfMemoryLayout hfMemoryLayout(rfid::TagType type, int blockCount, int blockSize) {
    using T = rfid::TagType;
    HfMemoryLayout layout;
    layout.blockCount = blockCount;
    layout.blockSize = blockSize;
    const bool ntag21x =
        type == T::NTAG || type == T::NTAG_213 || type == T::NTAG_215 || type == T::NTAG_216;
    if (rfid::isMfc(type) || type == T::MF_MINI) {
        layout.family = HfMemoryLayout::Family::mifareClassic;
    } else if (ntag21x || type == T::MF_UL || type == T::MF_UL_EV1 || type == T::MF_UL_C) {
        layout.family = HfMemoryLayout::Family::ultralight;
        if (ntag21x || type == T::MF_UL_EV1) {
            layout.configPage = blockCount - kConfigPages;
        }
        if (ntag21x) {
            layout.lockPage = layout.configPage - 1;
        }
    }
    return layout;
}

}  // namespace tagbench::services
