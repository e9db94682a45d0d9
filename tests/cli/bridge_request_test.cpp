// A message on a bridged reader's cmd topic: a command, or refused with the error its reply
// carries and an id sent back only when it is a number or a short text, however deep or large
// the message.

#include <gtest/gtest.h>
#include <QByteArray>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge_request.h"
#include "support/hostile_files.h"
#include "support/qstring_printer.h"

namespace tagbench::cli {
namespace {

using Json = nlohmann::json;

const QString kNotACommand =
    QStringLiteral("A command is a JSON object with \"command\" and \"id\"");
const QString kTooDeep = QStringLiteral("The command message nests deeper than 8 levels");
const QString kTooLarge = QStringLiteral("The command message is larger than 65536 bytes");

// A null Json() as the expected id means that there is nothing to send back. The id is still
// picked out of messages that nest too deep or break off after it, but not out of one that is too
// large.
TEST(BridgeRequestTest, RefusedMessagesCarryOnlyAShortScalarId) {
    // Well past the 8 levels but far below the size limit, so the depth error is the one that
    // shows.
    const QByteArray deepValue = test::nestedArrays(100);
    const std::string longText(kMaxRefusedIdLength + 1, 'i');
    const std::string longestText(kMaxRefusedIdLength, 'i');
    struct Case {
        const char* name;
        QByteArray payload;
        Json id;
        QString error;
    };
    // Size is judged before depth: 100,000 nested levels need more than 65536 bytes, so that case
    // expects the size error. The last case has a short id of 3 and still expects null, as its
    // value alone fills 64 * 1024 bytes.
    const Case cases[] = {
        {"no command", R"({"id": 5})", 5, kNotACommand},
        {"command not a text", R"({"id": "a", "command": 3})", "a", kNotACommand},
        {"not an object", R"([{"id": 5, "command": "stop"}])", Json(), kNotACommand},
        {"broken after the id", R"({"id": 7, "command": )", 7, kNotACommand},
        {"not JSON", "stop", Json(), kNotACommand},
        {"a fraction", R"({"id": 1.5})", 1.5, kNotACommand},
        {"deep value before the id", "{\"x\": " + deepValue + ", \"id\": \"k1\"}", "k1", kTooDeep},
        {"deep id", "{\"id\": " + deepValue + ", \"command\": \"stop\"}", Json(), kTooDeep},
        // 100,000 levels once crashed the bridge as the id was copied for the reply.
        {"very deep id", "{\"id\": " + test::nestedArrays(100000) + ", \"command\": \"stop\"}",
         Json(), kTooLarge},
        {"id of an object", R"({"id": {"n": 1}})", Json(), kNotACommand},
        {"id too long a text", QByteArray::fromStdString("{\"id\": \"" + longText + "\"}"), Json(),
         kNotACommand},
        {"id of the longest text", QByteArray::fromStdString("{\"id\": \"" + longestText + "\"}"),
         longestText, kNotACommand},
        {"an id inside a value is not the id", R"({"x": {"id": 9}})", Json(), kNotACommand},
        {"large with a short id",
         R"({"id": 3, "command": "set", "value": ")" + QByteArray(64 * 1024, 'v') + "\"}", Json(),
         kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseBridgeRequest(c.payload);
        // get_if gives null when the message was taken as a command; the assertion then ends the
        // whole test before the pointer is used.
        const auto* refused = std::get_if<RefusedRequest>(&parsed);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->id, c.id);
        EXPECT_EQ(refused->error, c.error);
    }
}

TEST(BridgeRequestTest, ACommandKeepsItsIdAndItsFields) {
    const auto parsed = parseBridgeRequest(
        R"({"id": {"seq": [1, 2]}, "command": "set", "name": "Region", "value": "FCC"})");
    const auto* request = std::get_if<BridgeRequest>(&parsed);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->command, "set");
    // A valid command may use an object as its id; the limit to numbers and short texts holds for
    // refused messages only.
    EXPECT_EQ(request->id, Json::parse(R"({"seq": [1, 2]})"));
    EXPECT_EQ(request->body["value"], "FCC");

    // The outer object is one level and the arrays are seven more, which makes exactly the 8 that
    // are allowed.
    const QByteArray deepest = "{\"command\": \"stop\", \"x\": " + test::nestedArrays(7) + "}";
    EXPECT_TRUE(std::holds_alternative<BridgeRequest>(parseBridgeRequest(deepest)));
}

TEST(BridgeRequestTest, TheReplyPutsIdReaderAndOkFirstAndSurvivesBytesThatAreNotUtf8) {
    // ok is handed over after running but must come out before it. The byte 0xff can't occur in
    // UTF-8, and the JSON library's dump throws on it by default, so the reply has to replace it.
    const QByteArray reply =
        bridgeReply(7, QStringLiteral("dock"),
                    {{"running", true}, {"ok", true}, {"error", std::string("bad \xff byte")}});
    // EF BF BD is U+FFFD, the replacement character, in UTF-8.
    EXPECT_EQ(reply, QByteArray(R"({"id":7,"reader":"dock","ok":true,"running":true,)"
                                R"("error":"bad )") +
                         "\xef\xbf\xbd" + " byte\"}");
}

}  // namespace
}  // namespace tagbench::cli
