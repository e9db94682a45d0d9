#include "bridge_request.h"

#include <string>

namespace tagbench::cli {

namespace {

using Json = nlohmann::json;

// Finds the top-level "id" of a message without building any of it, so that a message refused
// for its depth or its syntax still gets its id back. Only a number or a short text is kept: a
// nested id is never copied.
class RefusedIdScan final : public nlohmann::json_sax<Json> {
public:
    Json id() const { return m_id; }

    bool null() override { return scalar(Json()); }
    bool boolean(bool) override { return scalar(Json()); }
    bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override {
        return scalar(Json(value));
    }
    bool string(string_t& value) override {
        const bool shortText = value.size() <= std::size_t(kMaxRefusedIdLength);
        return scalar(shortText ? Json(value) : Json());
    }
    bool binary(binary_t&) override { return scalar(Json()); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        m_atId = m_depth == 1 && name == "id";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool scalar(Json value) {
        if (m_atId) {
            m_id = std::move(value);
            m_atId = false;
        }
        return true;
    }
    bool open() {
        // A nested id is not sent back; a later "id" key may still give one.
        scalar(Json());
        ++m_depth;
        return true;
    }
    bool close() {
        --m_depth;
        return true;
    }

    Json m_id;
    int m_depth = 0;
    bool m_atId = false;
};

RefusedRequest refuse(QByteArrayView payload, const QString& error) {
    RefusedIdScan scan;
    Json::sax_parse(payload.begin(), payload.end(), &scan);
    return RefusedRequest{scan.id(), error};
}

}  // namespace

std::variant<BridgeRequest, RefusedRequest> parseBridgeRequest(QByteArrayView payload) {
    try {
        rfid::checkJsonText(payload, kCommandLimits, QStringLiteral("The command message"));
    } catch (const rfid::InputLimitError& error) {
        if (error.reason() == rfid::InputLimitError::Reason::tooLarge) {
            // Not looked into at all, not even for its id.
            return RefusedRequest{Json(), error.message()};
        }
        return refuse(payload, error.message());
    }
    Json request = Json::parse(payload.begin(), payload.end(), nullptr, false);
    const auto command = request.is_object() ? request.find("command") : request.end();
    if (!request.is_object() || command == request.end() || !command->is_string()) {
        return refuse(payload,
                      QStringLiteral("A command is a JSON object with \"command\" and \"id\""));
    }
    const auto id = request.find("id");
    BridgeRequest accepted{id == request.end() ? Json() : *id,
                           QString::fromStdString(command->get<std::string>()), Json()};
    accepted.body = std::move(request);
    return accepted;
}

QByteArray bridgeReply(const nlohmann::json& id, const QString& reader,
                       nlohmann::ordered_json answer) {
    nlohmann::ordered_json message{
        {"id", id}, {"reader", reader.toStdString()}, {"ok", answer.value("ok", false)}};
    for (auto& [key, value] : answer.items()) {
        if (key != "ok") {
            message[key] = std::move(value);
        }
    }
    return QByteArray::fromStdString(
        message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace tagbench::cli
