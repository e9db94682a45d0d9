#pragma once

#include "rfid/enum_table.h"

namespace tagbench::rfid {

// UHF regulatory region. Only the exact words below are accepted from a reader
// (fromProtocolWord<UhfReaderRegion>).
enum class UhfReaderRegion { etsi, etsiHigh, fcc };

template <>
struct EnumTable<UhfReaderRegion> {
    using L = QLatin1String;
    static constexpr std::array entries{
        EnumEntry<UhfReaderRegion>{UhfReaderRegion::etsi, L("etsi"), L("ETSI"), L("ETSI")},
        EnumEntry<UhfReaderRegion>{UhfReaderRegion::etsiHigh, L("etsiHigh"), L("ETSI_HIGH"),
                                   L("ETSI_HIGH")},
        EnumEntry<UhfReaderRegion>{UhfReaderRegion::fcc, L("fcc"), L("FCC"), L("FCC")},
    };
};

}  // namespace tagbench::rfid
