// A bridge configuration file: refused in one line naming a field or a limit, or a configuration
// whose readers have unique names, a connection each, topic levels without wildcards, and reports
// and zones within their bounds.
#include <QSet>

#include "bridge_config.h"
#include "fuzz_support.h"
#include "usage_error.h"

using namespace tagbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<cli::BridgeConfig> config;
    try {
        config = cli::parseBridgeConfig(text);
    } catch (const cli::UsageError& e) {
        FUZZ_REQUIRE(!e.message().isEmpty());
        FUZZ_REQUIRE(!e.message().contains(QLatin1Char('\n')));
        return 0;
    }
    FUZZ_REQUIRE(!config->readers.isEmpty());
    FUZZ_REQUIRE(!config->broker.prefix.contains(QLatin1Char('#')));
    QSet<QString> names;
    for (const cli::BridgeReader& reader : config->readers) {
        FUZZ_REQUIRE(!reader.name.isEmpty() && !reader.name.contains(QLatin1Char('/')));
        FUZZ_REQUIRE(!names.contains(reader.name));
        names.insert(reader.name);
        FUZZ_REQUIRE(reader.report.interval.count() >= 10 && reader.report.maxMessageBytes >= 512);
        if (reader.events) {
            FUZZ_REQUIRE(reader.events->departAfter >= reader.report.interval);
            for (const auto& [antenna, zone] : reader.events->zones) {
                FUZZ_REQUIRE(antenna >= 1 && antenna <= 256 && !zone.isEmpty());
            }
        }
    }
    return 0;
}
