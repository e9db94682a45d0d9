#pragma once

#include "rfid/enum_table.h"

namespace tagbench::rfid {

// Mifare Classic key selector; commands carry the value's own name.
enum class MfcKeyType { A, B };

template <>
struct EnumTable<MfcKeyType> {
    using L = QLatin1String;
    static constexpr std::array entries{
        EnumEntry<MfcKeyType>{MfcKeyType::A, L("A"), L("A"), L("A")},
        EnumEntry<MfcKeyType>{MfcKeyType::B, L("B"), L("B"), L("B")},
    };
};

}  // namespace tagbench::rfid
