#include <gtest/gtest.h>

#include "services/connection/connection_settings.h"

namespace tagbench {
namespace {

ConnectionSettings tcpSettings() {
    return ConnectionSettings{ConnectionType::tcp, QStringLiteral("192.168.10.4"), 10001,
                              std::nullopt, 115200};
}

ConnectionSettings serialSettings() {
    return ConnectionSettings{ConnectionType::serial, std::nullopt, std::nullopt,
                              QStringLiteral("/dev/ttyUSB0"), 115200};
}

TEST(ConnectionSettingsJson, CompactKeysInOrderWithNulls) {
    EXPECT_EQ(tcpSettings().toJsonText(),
              R"({"connType":0,"ipAddr":"192.168.10.4","ipPort":10001,"serialPort":null,)"
              R"("baudrate":115200})");
    EXPECT_EQ(serialSettings().toJsonText(),
              R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"/dev/ttyUSB0",)"
              R"("baudrate":115200})");
}

TEST(ConnectionSettingsJson, RoundTripKeepsEveryField) {
    const ConnectionSettings cases[] = {
        tcpSettings(),
        serialSettings(),
        {ConnectionType::serial, QStringLiteral("reader.local"), 4001, QStringLiteral("COM3"),
         9600},
        {ConnectionType::tcp, std::nullopt, std::nullopt, std::nullopt, 0},
        {ConnectionType::tcp, QStringLiteral("h\"st\\ ä"), 65535, std::nullopt, 115200},
    };
    for (const ConnectionSettings& settings : cases) {
        const auto json = nlohmann::ordered_json::parse(settings.toJsonText().toStdString());
        EXPECT_EQ(ConnectionSettings::fromJson(json), settings)
            << settings.toString().toStdString();
    }
}

TEST(ConnectionSettingsJson, WrongShapesAreRejected) {
    const char* cases[] = {
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":null})",
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"x"})",
        R"({"connType":"1","ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":1})",
        R"({"connType":null,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":1})",
        R"({"connType":2,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":1})",
        R"({"connType":-1,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":1})",
        R"({"connType":1.0,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":1})",
        R"({"connType":0,"ipAddr":"a","ipPort":"10001","serialPort":null,"baudrate":1})",
        R"({"connType":0,"ipAddr":"a","ipPort":10001.5,"serialPort":null,"baudrate":1})",
        R"({"connType":0,"ipAddr":7,"ipPort":1,"serialPort":null,"baudrate":1})",
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":true,"baudrate":1})",
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":"115200"})",
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":4294967296})",
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":-4294967296})",
        R"([1,null,null,"x",115200])",
        R"("settings")",
    };
    for (const char* text : cases) {
        const auto json = nlohmann::ordered_json::parse(text);
        EXPECT_THROW(ConnectionSettings::fromJson(json), std::invalid_argument) << text;
    }
}

TEST(ConnectionSettingsText, MapNotationForLogs) {
    EXPECT_EQ(serialSettings().toString(),
              QStringLiteral("{connType: 1, ipAddr: null, ipPort: null, serialPort: /dev/ttyUSB0, "
                             "baudrate: 115200}"));
}

}  // namespace
}  // namespace tagbench
