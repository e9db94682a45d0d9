#include "services/connection/connection_settings.h"

#include <QStringList>
#include <limits>
#include <stdexcept>
#include <string>

namespace tagbench {

namespace {

using Json = nlohmann::ordered_json;

constexpr ConnectionType kConnectionTypes[] = {ConnectionType::tcp, ConnectionType::serial};

Json textOrNull(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

const Json& valueAt(const Json& json, const char* key) {
    static const Json absent;
    const auto it = json.find(key);
    return it == json.end() ? absent : *it;
}

[[noreturn]] void reject(const char* key, const char* expected) {
    throw std::invalid_argument(std::string("connection settings: \"") + key + "\" must be " +
                                expected);
}

int readInt(const Json& json, const char* key) {
    const Json& value = valueAt(json, key);
    if (!value.is_number_integer()) {
        reject(key, "an integer");
    }
    // Unsigned values above the signed range are stored as unsigned; both kinds are checked.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())) {
            reject(key, "an integer in range");
        }
        return static_cast<int>(value.get<std::uint64_t>());
    }
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        reject(key, "an integer in range");
    }
    return static_cast<int>(number);
}

std::optional<int> readOptionalInt(const Json& json, const char* key) {
    if (valueAt(json, key).is_null()) {
        return std::nullopt;
    }
    return readInt(json, key);
}

std::optional<QString> readOptionalText(const Json& json, const char* key) {
    const Json& value = valueAt(json, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        reject(key, "text or null");
    }
    return QString::fromStdString(value.get<std::string>());
}

}  // namespace

Json ConnectionSettings::toJson() const {
    Json json = Json::object();
    json["connType"] = static_cast<int>(connType);
    json["ipAddr"] = textOrNull(ipAddr);
    json["ipPort"] = ipPort ? Json(*ipPort) : Json(nullptr);
    json["serialPort"] = textOrNull(serialPort);
    json["baudrate"] = baudrate;
    return json;
}

QByteArray ConnectionSettings::toJsonText() const {
    return QByteArray::fromStdString(toJson().dump());
}

ConnectionSettings ConnectionSettings::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw std::invalid_argument("connection settings: not a JSON object");
    }
    const int typeIndex = readInt(json, "connType");
    if (typeIndex < 0 || typeIndex >= int(std::size(kConnectionTypes))) {
        reject("connType", "a known connection type index");
    }
    ConnectionSettings settings;
    settings.connType = kConnectionTypes[typeIndex];
    settings.ipAddr = readOptionalText(json, "ipAddr");
    settings.ipPort = readOptionalInt(json, "ipPort");
    settings.serialPort = readOptionalText(json, "serialPort");
    settings.baudrate = readInt(json, "baudrate");
    return settings;
}

QString ConnectionSettings::toString() const {
    QStringList parts;
    const Json json = toJson();
    for (const auto& [key, value] : json.items()) {
        const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                               : QString::fromStdString(value.dump());
        parts << QString::fromStdString(key) + QStringLiteral(": ") + text;
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace tagbench
