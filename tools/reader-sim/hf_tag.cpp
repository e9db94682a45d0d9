/*
 * Maps block numbers to byte ranges of a tag's memory and, for Mifare Classic, to sectors and
 * access groups.
 */
#include "hf_tag.h"

namespace tagbench::sim {

QByteArray HfTag::block(int index) const {
    return memory.mid(qsizetype{index} * kind->blockSize, kind->blockSize);
}

// Data must be exactly blockSize bytes: replace() would otherwise change the length of memory and
// shift every later block.
void HfTag::setBlock(int index, const QByteArray& data) {
    memory.replace(qsizetype{index} * kind->blockSize, kind->blockSize, data);
}

namespace {

constexpr int kSmallSectorBlocks = 128;

}  // namespace

int HfTag::sectorOf(int block) {
    return block < kSmallSectorBlocks ? block / 4 : 32 + (block - kSmallSectorBlocks) / 16;
}

bool HfTag::isTrailer(int block) {
    return block < kSmallSectorBlocks ? block % 4 == 3 : (block - kSmallSectorBlocks) % 16 == 15;
}

// On a 4K card block 200 is the ninth of sector 36: (200 - 128) % 16 = 8, and 8 / 5 gives group 1.
int HfTag::accessGroup(int block) {
    return block < kSmallSectorBlocks ? block % 4 : (block - kSmallSectorBlocks) % 16 / 5;
}

int HfTag::sectorCount(int blockCount) {
    return blockCount <= kSmallSectorBlocks ? blockCount / 4
                                            : 32 + (blockCount - kSmallSectorBlocks) / 16;
}

QByteArray HfTag::illegalBlock(int index) const {
    return "Illegal block for " + kind->typeWord + ": " + QByteArray::number(index) + " [0-" +
           QByteArray::number(kind->blockCount - 1) + "]";
}

}  // namespace tagbench::sim
