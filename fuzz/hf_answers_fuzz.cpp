// Every answer line an HF reader sends to a query, read by each of the answer readers.
#include "fuzz_support.h"
#include "reader/hf/hf_answer_parser.h"

using namespace tagbench;

namespace {

template <typename T>
void check(const HfAnswer<T>& answer) {
    // A value only comes from a well-formed line.
    FUZZ_REQUIRE(answer.wellFormed || !answer.value.has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Latin-1, as the line splitter hands lines over.
    const QString line = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto tag = parseTagTypeLine(line)) {
        FUZZ_REQUIRE(line.startsWith(tag->uid));
    }
    (void)parseRadioInterface(line);
    (void)parseIllegalBlock(line);
    check(parseMfcValueBlock(line));
    check(parseMfcAccessBits(line));
    check(parseNtagAcknowledge(line));
    check(parseNtagAccessConfiguration(line));
    check(parseNtagMirrorConfiguration(line));
    check(parseNtagCounterConfiguration(line));
    check(parseNtagModulation(line));
    check(parseNtagNfcCounter(line));
    check(parseNtagConfigurationLock(line));
    return 0;
}
