#pragma once

#include <QByteArray>

#include "hf_tag.h"

namespace tagbench::sim {

// The bit fields of the two configuration pages of NTAG 21x and Ultralight EV1 tags (CFG0 and
// CFG1), on copies of the pages: changes reach the tag only when the pages are written back.
class NtagConfig {
public:
    enum Mirror { MirrorOff = 0, MirrorUid = 1, MirrorCounter = 2, MirrorBoth = 3 };

    explicit NtagConfig(const HfTag& tag);

    const QByteArray& cfg0() const { return m_cfg0; }
    const QByteArray& cfg1() const { return m_cfg1; }

    int mirror() const { return field(m_cfg0, 0, 6, 2); }
    int mirrorByte() const { return field(m_cfg0, 0, 4, 2); }
    int mirrorPage() const { return field(m_cfg0, 2, 0, 8); }
    bool strongModulation() const { return field(m_cfg0, 0, 2, 1) != 0; }
    // First page under password protection; beyond the memory when nothing is protected.
    int auth0() const { return field(m_cfg0, 3, 0, 8); }
    bool readProtected() const { return field(m_cfg1, 0, 7, 1) != 0; }
    bool locked() const { return field(m_cfg1, 0, 6, 1) != 0; }
    bool counterEnabled() const { return field(m_cfg1, 0, 4, 1) != 0; }
    bool counterProtected() const { return field(m_cfg1, 0, 3, 1) != 0; }
    int authLimit() const { return field(m_cfg1, 0, 0, 3); }

    void setMirror(int mirror, int page, int byte);
    void setStrongModulation(bool on) { setField(m_cfg0, 0, 2, 1, on ? 1 : 0); }
    void setAccess(int auth0, bool readProtected, int authLimit);
    void setCounter(bool enabled, bool passwordProtected);
    void lock() { setField(m_cfg1, 0, 6, 1, 1); }

private:
    static int field(const QByteArray& page, int byte, int shift, int width);
    static void setField(QByteArray& page, int byte, int shift, int width, int value);

    QByteArray m_cfg0;
    QByteArray m_cfg1;
};

}  // namespace tagbench::sim
