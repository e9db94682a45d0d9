#pragma once

#include "rfid/enum_table.h"

namespace tagbench::rfid {

// UHF memory bank. The word is the bank's name in reader commands, the text its label on screen.
enum class Membank { none, epc, tid, user, pc, lock, kill };

template <>
struct EnumTable<Membank> {
    using L = QLatin1String;
    static constexpr std::array entries{
        EnumEntry<Membank>{Membank::none, L("none"), L("None"), L("None")},
        EnumEntry<Membank>{Membank::epc, L("epc"), L("EPC"), L("EPC")},
        EnumEntry<Membank>{Membank::tid, L("tid"), L("TID"), L("TID")},
        EnumEntry<Membank>{Membank::user, L("user"), L("USR"), L("User")},
        EnumEntry<Membank>{Membank::pc, L("pc"), L("PC"), L("PC")},
        EnumEntry<Membank>{Membank::lock, L("lock"), L("LCK"), L("Lock Pwd")},
        EnumEntry<Membank>{Membank::kill, L("kill"), L("KILL"), L("Kill Pwd")},
    };
};

}  // namespace tagbench::rfid
