// The connection settings file as the program finds it at start: whatever it holds is either
// refused as broken or yields settings that are stored back unchanged.
#include "fuzz_support.h"
#include "services/connection/connection_settings.h"

using namespace tagbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<services::ConnectionSettings> settings;
    try {
        settings = services::ConnectionSettings::fromJsonText(text);
    } catch (const services::ConnectionSettingsError&) {
        return 0;
    }
    FUZZ_REQUIRE(!settings->ipPort || (*settings->ipPort >= 1 && *settings->ipPort <= 65535));
    FUZZ_REQUIRE(services::ConnectionSettings::fromJsonText(settings->toJsonText()) == *settings);
    (void)settings->toString();
    return 0;
}
