/*
 * Reads and changes bit fields in private copies of a tag's two configuration pages, addressing
 * each by byte, lowest bit and width.
 */
#include "hf_ntag_config.h"

namespace tagbench::sim {

// The kind must have configuration pages: with configPage 0 this would copy pages 0 and 1.
NtagConfig::NtagConfig(const HfTag& tag)
    : m_cfg0(tag.block(tag.kind->configPage)), m_cfg1(tag.block(tag.kind->configPage + 1)) {}

void NtagConfig::setMirror(int mirror, int page, int byte) {
    setField(m_cfg0, 0, 6, 2, mirror);
    setField(m_cfg0, 0, 4, 2, byte);
    setField(m_cfg0, 2, 0, 8, page);
}

void NtagConfig::setAccess(int auth0, bool readProtected, int authLimit) {
    setField(m_cfg0, 3, 0, 8, auth0);
    setField(m_cfg1, 0, 7, 1, readProtected ? 1 : 0);
    setField(m_cfg1, 0, 0, 3, authLimit);
}

void NtagConfig::setCounter(bool enabled, bool passwordProtected) {
    setField(m_cfg1, 0, 4, 1, enabled ? 1 : 0);
    setField(m_cfg1, 0, 3, 1, passwordProtected ? 1 : 0);
}

int NtagConfig::field(const QByteArray& page, int byte, int shift, int width) {
    return (static_cast<quint8>(page[byte]) >> shift) & ((1 << width) - 1);
}

// Bits of the value beyond the width are dropped, and neighbouring fields keep theirs. Byte 0x04
// with shift 6, width 2 and value 3 gives mask 0xC0 and becomes 0xC4.
void NtagConfig::setField(QByteArray& page, int byte, int shift, int width, int value) {
    const int mask = ((1 << width) - 1) << shift;
    const int old = static_cast<quint8>(page[byte]);
    page[byte] = static_cast<char>((old & ~mask) | ((value << shift) & mask));
}

}  // namespace tagbench::sim
