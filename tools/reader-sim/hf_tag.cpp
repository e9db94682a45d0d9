/*
 * Maps block indexes to byte offsets in a tag's flat memory: block 4 of a 16-byte kind starts at
 * byte 64.
 */
#include "hf_tag.h"

namespace tagbench::sim {

QByteArray HfTag::block(int index) const {
    return memory.mid(qsizetype{index} * kind->blockSize, kind->blockSize);
}

// The data must be exactly one block long; any other length would shift the blocks behind it.
void HfTag::setBlock(int index, const QByteArray& data) {
    memory.replace(qsizetype{index} * kind->blockSize, kind->blockSize, data);
}

QByteArray HfTag::illegalBlock(int index) const {
    return "Illegal block for " + kind->typeWord + ": " + QByteArray::number(index) + " [0-" +
           QByteArray::number(kind->blockCount - 1) + "]";
}

}  // namespace tagbench::sim
