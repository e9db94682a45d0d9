#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <variant>

#include <nlohmann/json.hpp>

#include "rfid/bounded_input.h"
#include "rfid/tagbench_error.h"

namespace tagbench::cli {

// A command message received on a reader's cmd topic.
struct BridgeRequest {
    nlohmann::json id;
    QString command;
    // The whole message; each command reads its own fields.
    nlohmann::json body;
};

// A message that is no command: the reply's error, and the id the reply carries (null unless the
// message gave a short one).
struct RefusedRequest {
    nlohmann::json id;
    QString error;
};

// A command that cannot be carried out; its message is the reply's error.
class CommandFailure : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
};

// A command is one level deep and a few dozen bytes; these leave ample room for long setting
// values while no message can reach the parser's recursion or hold the bridge's memory.
inline constexpr rfid::JsonLimits kCommandLimits{64 * 1024, 8};
// A refused message's id is sent back only when it is a number or a text up to this length.
inline constexpr qsizetype kMaxRefusedIdLength = 128;

// Refuses a message larger or deeper than kCommandLimits and one that is not a JSON object with a
// "command" text.
std::variant<BridgeRequest, RefusedRequest> parseBridgeRequest(QByteArrayView payload);

// The reply message: "id", "reader", "ok", then the answer's other fields. Text that is not
// UTF-8 is replaced, so that every answer can be sent.
QByteArray bridgeReply(const nlohmann::json& id, const QString& reader,
                       nlohmann::ordered_json answer);

}  // namespace tagbench::cli
