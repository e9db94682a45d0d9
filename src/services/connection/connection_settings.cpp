/*
 * Converts the connection settings to JSON and back, and refuses input that does not fit. Reading
 * runs through three layers: readFile fetches the bytes, fromJsonText checks the limits and
 * parses, and fromJson checks the keys one by one and builds the settings. Limit and syntax
 * failures from the lower layers are rethrown as ConnectionSettingsError, so a caller can report
 * them like a bad key. Writing starts from toJson, whose result is dumped for the file or laid out
 * as a log line by toString.
 */
#include "services/connection/connection_settings.h"

#include "device/comm/baudrate.h"

#include <QStringList>
#include <limits>
#include <string>

namespace tagbench::services {

namespace {

using Json = nlohmann::ordered_json;

// How the file is named in a refusal: "connection settings: the file is larger than ...".
const QString kFileName = QStringLiteral("connection settings: the file");

// The position here is the number fromJson expects under "connType", while toJson writes the
// enumerator's own value. A stored file reads back correctly only while this order matches the
// enumerator values, so a new type has to be added consistently in both.
constexpr device::ConnectionType kConnectionTypes[] = {device::ConnectionType::tcp,
                                                       device::ConnectionType::serial};

Json textOrNull(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

// A missing key yields the shared null value, so readers treat "absent" and "null" alike.
// Otherwise the reference points into json and is valid only as long as json is.
const Json& valueAt(const Json& json, const char* key) {
    static const Json absent;
    const auto it = json.find(key);
    return it == json.end() ? absent : *it;
}

[[noreturn]] void reject(const char* key, const char* expected) {
    throw ConnectionSettingsError(QStringLiteral("connection settings: \"%1\" must be %2")
                                      .arg(QLatin1String(key), QLatin1String(expected)));
}

int readInt(const Json& json, const char* key) {
    const Json& value = valueAt(json, key);
    if (!value.is_number_integer()) {
        reject(key, "an integer");
    }
    // Unsigned values above the signed range are stored as unsigned; both kinds are checked.
    if (value.is_number_unsigned()) {
        // Compared in 64 bits before narrowing: 3000000000 exceeds 2147483647 and is refused
        // instead of wrapping to a negative int.
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())) {
            reject(key, "an integer in range");
        }
        return static_cast<int>(value.get<std::uint64_t>());
    }
    const auto number = value.get<std::int64_t>();
    // Parsed text gets here with negative numbers, since the parser stores the others as unsigned;
    // -3000000000 is refused.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        reject(key, "an integer in range");
    }
    return static_cast<int>(number);
}

// Only null or a missing key means "not set". A value of the wrong kind, such as "5000" in quotes,
// still reaches readInt and is refused.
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
        throw ConnectionSettingsError(QStringLiteral("connection settings: not a JSON object"));
    }
    const int typeIndex = readInt(json, "connType");
    // Checked before the number is used as an index: with two entries, -1 and 2 are both refused.
    if (typeIndex < 0 || typeIndex >= int(std::size(kConnectionTypes))) {
        reject("connType", "a known connection type index");
    }
    ConnectionSettings settings;
    settings.connType = kConnectionTypes[typeIndex];
    settings.ipAddr = readOptionalText(json, "ipAddr");
    settings.ipPort = readOptionalInt(json, "ipPort");
    if (settings.ipPort && (*settings.ipPort < 1 || *settings.ipPort > 65535)) {
        reject("ipPort", "a TCP port from 1 to 65535 or null");
    }
    settings.serialPort = readOptionalText(json, "serialPort");
    settings.baudrate = readInt(json, "baudrate");
    // A TCP connection never uses its rate and is stored with 0 when none was chosen.
    const bool unusedRate =
        settings.connType == device::ConnectionType::tcp && settings.baudrate == 0;
    // Rate 0 passes for TCP only. A serial connection with 0 is refused, and so is a TCP one with
    // a nonzero rate that is not on the list.
    if (!unusedRate && !device::isSerialBaudrate(settings.baudrate)) {
        reject("baudrate", "a baud rate the serial ports offer");
    }
    return settings;
}

ConnectionSettings ConnectionSettings::fromJsonText(const QByteArray& text) {
    try {
        // Runs before the parser, so that size and nesting are bounded before a tree is built from
        // the text.
        rfid::checkJsonText(text, kJsonLimits, kFileName);
    } catch (const rfid::InputLimitError& e) {
        throw ConnectionSettingsError(e.message());
    }
    // nlohmann reports syntax errors as its own exceptions; they are broken files like the rest.
    Json json;
    try {
        json = Json::parse(text.toStdString());
    } catch (const Json::exception& e) {
        throw ConnectionSettingsError(QStringLiteral("connection settings: ") +
                                      QString::fromUtf8(e.what()));
    }
    // Outside the try block, as fromJson already throws errors that name the key.
    return fromJson(json);
}

ConnectionSettings ConnectionSettings::readFile(const QString& path) {
    QByteArray text;
    try {
        // The size limit applies while reading; fromJsonText checks it again because it also
        // accepts text that did not come from a file.
        text = rfid::readRegularFile(path, kMaxJsonTextSize, kFileName);
    } catch (const rfid::InputLimitError& e) {
        throw ConnectionSettingsError(e.message());
    }
    return fromJsonText(text);
}

QString ConnectionSettings::toString() const {
    QStringList parts;
    const Json json = toJson();
    for (const auto& [key, value] : json.items()) {
        // Strings are taken as they are, since dump() would put them in quotes; an absent field
        // prints as null, as in "ipPort: null".
        const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                               : QString::fromStdString(value.dump());
        parts << QString::fromStdString(key) + QStringLiteral(": ") + text;
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace tagbench::services
