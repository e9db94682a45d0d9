/*
 * Holds the fixed table of tag kinds, built on the first call and kept until the process ends, so
 * tags can point at its entries instead of copying them.
 */
#include "hf_tag_kind.h"

namespace tagbench::sim {

// Position matters: tag i gets entry i modulo 12, so moving or adding an entry changes which kinds
// a seed yields, and the UIDs too, as kinds draw different amounts of random data. The type word
// is no unique key, since ISO15 occurs three times.
const QList<HfTagKind>& HfTagKinds::all() {
    using S = HfStandard;
    using M = HfMemory;
    // type word, standard, memory, UID bytes, blocks, block size, last user page, CFG0 page,
    // mirror, capability container, version, NDEF formatted (ISO 15693)
    static const QList<HfTagKind> table{
        {"ISO15", S::Iso15693, M::Iso15Blocks, 8, 28, 4, 0, 0, false, {}, {}},
        {"MFC_1k", S::Iso14443a, M::MifareClassic, 4, 64, 16, 0, 0, false, {}, {}},
        {"NTAG_213", S::Iso14443a, M::UltralightPages, 7, 45, 4, 39, 41, true, "E1101200",
         "0004040201000F03"},
        {"MF_UL_EV1", S::Iso14443a, M::UltralightPages, 7, 20, 4, 15, 16, false, "00000000",
         "0004030101000B03"},
        {"ISO15", S::Iso15693, M::Iso15Blocks, 8, 28, 4, 0, 0, false, {}, {}},
        {"NTAG_215", S::Iso14443a, M::UltralightPages, 7, 135, 4, 129, 131, true, "E1103E00",
         "0004040201001103"},
        {"MF_MINI", S::Iso14443a, M::MifareClassic, 4, 20, 16, 0, 0, false, {}, {}},
        {"NTAG_216", S::Iso14443a, M::UltralightPages, 7, 231, 4, 225, 227, true, "E1106D00",
         "0004040201001303"},
        {"MF_UL", S::Iso14443a, M::UltralightPages, 7, 16, 4, 15, 0, false, "00000000", {}},
        {"MF_DESFIRE_EV2", S::Iso14443a, M::None, 7, 0, 0, 0, 0, false, {}, {}},
        {"MFC_4k", S::Iso14443a, M::MifareClassic, 4, 256, 16, 0, 0, false, {}, {}},
        {"ISO15", S::Iso15693, M::Iso15Blocks, 8, 80, 4, 0, 0, false, {}, {}, true},
    };
    return table;
}

}  // namespace tagbench::sim
