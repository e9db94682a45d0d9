// A message on a bridged reader's cmd topic, as anyone who may publish to the broker can send it:
// it is a command or refused, and either way its reply is sent without copying a deep id.
#include <nlohmann/json.hpp>

#include "bridge_request.h"
#include "fuzz_support.h"

using namespace tagbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray payload(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::variant<cli::BridgeRequest, cli::RefusedRequest> parsed =
        cli::parseBridgeRequest(payload);
    nlohmann::json id;
    const bool refusedMessage = std::holds_alternative<cli::RefusedRequest>(parsed);
    if (const auto* refused = std::get_if<cli::RefusedRequest>(&parsed)) {
        // A refused message gives back only a number or a short text.
        FUZZ_REQUIRE(!refused->error.isEmpty());
        FUZZ_REQUIRE(refused->id.is_null() || refused->id.is_number() ||
                     (refused->id.is_string() &&
                      refused->id.get<std::string>().size() <= cli::kMaxRefusedIdLength));
        id = refused->id;
    } else {
        const auto& request = std::get<cli::BridgeRequest>(parsed);
        FUZZ_REQUIRE(request.body.is_object());
        FUZZ_REQUIRE(request.body["command"].is_string());
        id = request.id;
    }
    const QByteArray reply =
        cli::bridgeReply(id, QStringLiteral("dock"), {{"ok", false}, {"error", "\xff not UTF-8"}});
    const nlohmann::json sent = nlohmann::json::parse(reply.toStdString(), nullptr, false);
    FUZZ_REQUIRE(sent.is_object());
    FUZZ_REQUIRE(sent["id"] == id);
    // A refused message is never sent back, whatever its size.
    FUZZ_REQUIRE(!refusedMessage || reply.size() <= 512);
    return 0;
}
