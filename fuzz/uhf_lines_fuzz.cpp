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

    if (const auto tag = reader::parseUhfTag(line, switches)) {
        // The EPC is the text before the first field separator, taken as it stands.
        FUZZ_REQUIRE(line.startsWith(tag->epc));
        FUZZ_REQUIRE(!tag->epc.contains(u','));
        FUZZ_REQUIRE(switches.tid || tag->tid.isEmpty());
    }
    if (const auto row = reader::parseInventoryReport(line, switches)) {
        FUZZ_REQUIRE(line.startsWith(row->tag.epc));
        FUZZ_REQUIRE(!row->tag.epc.contains(u','));
    }
    // A round end names its antenna in free text; any reading of it must end normally.
    if (reader::isCycleEnd(line)) {
        (void)reader::parseAntenna(line);
    }
    return 0;
}
