#pragma once

#include "rfid/enum_table.h"

namespace tagbench::rfid {

// HF reader mode. `auto` is a keyword, hence the trailing underscore; its word stays "AUTO". The
// word is also the text the mode selector shows.
enum class HfReaderMode { auto_, iso15, iso14a };

template <>
struct EnumTable<HfReaderMode> {
    using L = QLatin1String;
    static constexpr std::array entries{
        EnumEntry<HfReaderMode>{HfReaderMode::auto_, L("auto"), L("AUTO"), L("AUTO")},
        EnumEntry<HfReaderMode>{HfReaderMode::iso15, L("iso15"), L("ISO15"), L("ISO15")},
        EnumEntry<HfReaderMode>{HfReaderMode::iso14a, L("iso14a"), L("ISO14A"), L("ISO14A")},
    };
};

}  // namespace tagbench::rfid
