/*
 * Renders a setting as JSON and as log text, and parses integers for list items. toString runs the
 * result of toJson through logText, which calls itself for nested objects and arrays, so both
 * forms show the same fields in the same order.
 */
#include "rfid/config_element.h"

#include "rfid/hex_string.h"

namespace tagbench::rfid {

namespace {

// Map and list text as log lines show them: "{key: value, ...}", "[a, b]", texts unquoted.
QString logText(const nlohmann::ordered_json& json) {
    switch (json.type()) {
        case nlohmann::ordered_json::value_t::null:
            return QStringLiteral("null");
        case nlohmann::ordered_json::value_t::string:
            return QString::fromStdString(json.get<std::string>());
        case nlohmann::ordered_json::value_t::object: {
            QStringList pairs;
            for (const auto& [key, item] : json.items()) {
                pairs.append(QString::fromStdString(key) + QStringLiteral(": ") + logText(item));
            }
            return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
        case nlohmann::ordered_json::value_t::array: {
            QStringList items;
            for (const auto& item : json) {
                items.append(logText(item));
            }
            return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        default:
            // Booleans and numbers land here, where the JSON form is already the wanted text, such
            // as true or 2. Strings need their own case because dump would quote them.
            return QString::fromStdString(json.dump());
    }
}

}  // namespace

nlohmann::ordered_json ConfigElement::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = name.toStdString();
    json["value"] = valueJson();
    json["hasPossibleValues"] = hasPossibleValues();
    json["isEnum"] = isEnum();
    // An absent category becomes JSON null, so the key is present either way and logs as
    // "category: null".
    json["category"] =
        category ? nlohmann::ordered_json(category->toStdString()) : nlohmann::ordered_json();
    return json;
}

QString ConfigElement::toString() const {
    return logText(toJson());
}

// "12" gives 12, while "", "1.5" and "3000000000" throw; the last is outside the range of int.
int parseIntItem(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        throw FormatException(QStringLiteral("Invalid integer \"%1\"").arg(text));
    }
    return value;
}

}  // namespace tagbench::rfid
