#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include <nlohmann/json.hpp>

#include "device/comm/comm_interface.h"
#include "rfid/bounded_input.h"
#include "rfid/tagbench_error.h"

namespace tagbench::services {

// A settings file or value that cannot be used; the message says which key or limit.
class ConnectionSettingsError : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
};

// The parameters of the connection the operator chose last; the program's only persisted
// setting.
struct ConnectionSettings {
    device::ConnectionType connType = device::ConnectionType::tcp;
    // IP address or host name.
    std::optional<QString> ipAddr;
    std::optional<int> ipPort;
    std::optional<QString> serialPort;
    int baudrate = 0;

    // Keys in field order, the type as its index, absent fields as null.
    nlohmann::ordered_json toJson() const;
    // Compact text of toJson(), as stored in the settings file.
    QByteArray toJsonText() const;
    // Throws ConnectionSettingsError when a key holds a value of the wrong kind, a TCP port
    // outside 1 to 65535 or a baud rate no serial port offers.
    static ConnectionSettings fromJson(const nlohmann::ordered_json& json);
    // The settings file's text; throws ConnectionSettingsError for a text that is not valid JSON,
    // that is larger or nested more deeply than any settings file, or that fromJson refuses.
    static ConnectionSettings fromJsonText(const QByteArray& text);
    // The settings file; throws ConnectionSettingsError as well for a file that cannot be read
    // or is not a regular file.
    static ConnectionSettings readFile(const QString& path);

    // A settings file is about 100 bytes and one level deep; anything far beyond is not one.
    static constexpr qsizetype kMaxJsonTextSize = 16 * 1024;
    static constexpr int kMaxJsonDepth = 8;
    static constexpr rfid::JsonLimits kJsonLimits{kMaxJsonTextSize, kMaxJsonDepth};
    // Map notation for logs.
    QString toString() const;

    friend bool operator==(const ConnectionSettings&, const ConnectionSettings&) = default;
};

}  // namespace tagbench::services
