#pragma once

#include "rfid/enum_table.h"

namespace tagbench::rfid {

// What an NTAG mirrors into its memory: nothing, the UID, the NFC counter or both.
enum class NtagMirrorMode { off, uid, cnt, both };

template <>
struct EnumTable<NtagMirrorMode> {
    using L = QLatin1String;
    static constexpr std::array entries{
        EnumEntry<NtagMirrorMode>{NtagMirrorMode::off, L("off"), L("OFF"), L("off")},
        EnumEntry<NtagMirrorMode>{NtagMirrorMode::uid, L("uid"), L("UID"), L("uid")},
        EnumEntry<NtagMirrorMode>{NtagMirrorMode::cnt, L("cnt"), L("CNT"), L("cnt")},
        EnumEntry<NtagMirrorMode>{NtagMirrorMode::both, L("both"), L("BOTH"), L("both")},
    };
};

}  // namespace tagbench::rfid
