// A reader profile file as "profile load" and the window's "Load profile" read it: refused in one
// line, or a profile that is written back and read again unchanged and can be compared with a
// reader's settings.
#include "fuzz_support.h"
#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/num_config_element.h"
#include "rfid/string_config_element.h"
#include "services/config/reader_profile.h"

using namespace tagbench;

namespace {

rfid::ConfigElementList readerElements() {
    auto group = std::make_shared<rfid::ConfigElementGroup>(
        QStringLiteral("Power"),
        rfid::ConfigElementList{std::make_shared<rfid::NumConfigElement<int>>("Ant 1", 20)},
        nullptr);
    return {std::make_shared<rfid::BoolConfigElement>(QStringLiteral("Beeper"), true),
            std::make_shared<rfid::StringConfigElement>(QStringLiteral("Region"),
                                                        QStringLiteral("etsi")),
            group};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<services::ReaderProfile> profile;
    try {
        profile = services::ReaderProfile::fromFileText(text);
    } catch (const services::ReaderProfileError& e) {
        FUZZ_REQUIRE(!e.message().isEmpty());
        return 0;
    }
    const QByteArray written = profile->toFileText();
    FUZZ_REQUIRE(services::ReaderProfile::fromFileText(written).toFileText() == written);
    try {
        (void)services::planProfile(*profile, profile->model, readerElements());
    } catch (const services::ReaderProfileError& e) {
        FUZZ_REQUIRE(!e.message().isEmpty());
    }
    return 0;
}
