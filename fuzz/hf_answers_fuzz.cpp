// Every answer line an HF reader sends to a query, read by each of the answer readers.
#include "fuzz_support.h"
#include "reader/hf/hf_answer_parser.h"

using namespace tagbench;

namespace {

template <typename T>
void check(const reader::HfAnswer<T>& answer) {
    // A value only comes from a well-formed line.
    FUZZ_REQUIRE(answer.wellFormed || !answer.value.has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Latin-1, as the line splitter hands lines over.
    const QString line = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto tag = reader::parseTagTypeLine(line).value) {
        FUZZ_REQUIRE(line.startsWith(tag->uid));
    }
    if (const auto uid = reader::parseInventoryUid(line).value) {
        FUZZ_REQUIRE(*uid == line);
    }
    if (const auto afi = reader::parseAfi(line).value; afi && *afi) {
        FUZZ_REQUIRE(**afi >= 0 && **afi <= 0xff);
    }
    (void)reader::parseRadioInterface(line);
    (void)reader::parseIllegalBlock(line);
    check(reader::parseMfcValueBlock(line));
    check(reader::parseMfcAccessBits(line));
    check(reader::parseNtagAcknowledge(line));
    check(reader::parseNtagAccessConfiguration(line));
    check(reader::parseNtagMirrorConfiguration(line));
    check(reader::parseNtagCounterConfiguration(line));
    check(reader::parseNtagModulation(line));
    check(reader::parseNtagNfcCounter(line));
    check(reader::parseNtagConfigurationLock(line));
    return 0;
}
