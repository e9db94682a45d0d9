// Tag lines, report lines and round ends of a UHF reader, under every combination of switches.
#include "fuzz_support.h"
#include "reader/uhf/uhf_tag_line_parser.h"

using namespace tagbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.byte();
    const rfid::UhfInvSettings switches{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0,
                                        (flags & 8) != 0};
    const QString line = QString::fromLatin1(input.rest());

    // At most a handful of antennas, as the catalogue's models have.
    const int antennas = 1 + (flags >> 4) % 4;
    const auto tag = reader::parseUhfTag(line, switches);
    FUZZ_REQUIRE(!(tag.value && tag.isRejected()));
    if (tag.value) {
        // The EPC is the text before the first field separator, taken as it stands.
        FUZZ_REQUIRE(line.startsWith(tag.value->epc));
        FUZZ_REQUIRE(!tag.value->epc.contains(u','));
        FUZZ_REQUIRE(switches.tid || tag.value->tid.isEmpty());
        FUZZ_REQUIRE(tag.value->rssi >= reader::kMinRssi && tag.value->rssi <= reader::kMaxRssi);
    }
    const auto row = reader::parseInventoryReport(line, switches, antennas);
    if (row.value) {
        FUZZ_REQUIRE(line.startsWith(row.value->tag.epc));
        FUZZ_REQUIRE(!row.value->tag.epc.contains(u','));
        FUZZ_REQUIRE(row.value->antenna >= 1 && row.value->antenna <= antennas);
    }
    // A round end names its antenna in free text; any reading of it must end normally.
    if (reader::isCycleEnd(line)) {
        const auto antenna = reader::parseAntenna(line, antennas);
        FUZZ_REQUIRE(!antenna.value || (*antenna.value >= 0 && *antenna.value <= antennas));
    }
    return 0;
}
