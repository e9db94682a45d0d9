/*
 * Checks the way of connection settings to JSON text and back, with a ConnectionSettingsError for
 * whatever is refused. The tests go from the outside of a value inwards: exact text and round trip
 * first, then wrong types and ranges through fromJson(), then size and depth limits on raw text
 * through fromJsonText(), and last the kind of file through readFile(). Two sample values, one per
 * connection type, serve as the expected results, so changing a sample also changes the texts
 * compared with it.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "services/connection/connection_settings.h"
#include "support/hostile_files.h"
#include "support/qstring_printer.h"

namespace tagbench {
namespace {

// The rate is set for TCP as well, because baudrate has no null form: a JSON null there is
// refused.
services::ConnectionSettings tcpSettings() {
    return services::ConnectionSettings{device::ConnectionType::tcp, QStringLiteral("192.168.10.4"),
                                        10001, std::nullopt, 115200};
}

services::ConnectionSettings serialSettings() {
    return services::ConnectionSettings{device::ConnectionType::serial, std::nullopt, std::nullopt,
                                        QStringLiteral("/dev/ttyUSB0"), 115200};
}

// The whole text is compared, so a new, renamed or moved key fails here. Unset fields are written
// as null instead of being left out.
TEST(ConnectionSettingsJson, CompactKeysInOrderWithNulls) {
    EXPECT_EQ(tcpSettings().toJsonText(),
              R"({"connType":0,"ipAddr":"192.168.10.4","ipPort":10001,"serialPort":null,)"
              R"("baudrate":115200})");
    EXPECT_EQ(serialSettings().toJsonText(),
              R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"/dev/ttyUSB0",)"
              R"("baudrate":115200})");
}

TEST(ConnectionSettingsJson, RoundTripKeepsEveryField) {
    // Fields that the type does not use must survive too, as in the serial case with a host and
    // port. Settings without an address also pass, since completeness is not checked here. The
    // quote, backslash and umlaut in the last host test escaping and UTF-8.
    const services::ConnectionSettings cases[] = {
        tcpSettings(),
        serialSettings(),
        {device::ConnectionType::serial, QStringLiteral("reader.local"), 4001,
         QStringLiteral("COM3"), 9600},
        {device::ConnectionType::tcp, std::nullopt, std::nullopt, std::nullopt, 0},
        {device::ConnectionType::tcp, QStringLiteral("h\"st\\ ä"), 65535, std::nullopt, 115200},
    };
    for (const services::ConnectionSettings& settings : cases) {
        const auto json = nlohmann::ordered_json::parse(settings.toJsonText().toStdString());
        EXPECT_EQ(services::ConnectionSettings::fromJson(json), settings)
            << settings.toString().toStdString();
    }
}

TEST(ConnectionSettingsJson, WrongShapesAreRejected) {
    // Numbers must be JSON integers, so 1.0 is refused as a type although its value is whole. The
    // rate is checked for TCP as well: 0 passes there, as the next test shows, but 12345 does not.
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
        // A port the TCP layer would cut to 16 bits, and rates no serial port runs at.
        R"({"connType":0,"ipAddr":"a","ipPort":70000,"serialPort":null,"baudrate":0})",
        R"({"connType":0,"ipAddr":"a","ipPort":65536,"serialPort":null,"baudrate":0})",
        R"({"connType":0,"ipAddr":"a","ipPort":0,"serialPort":null,"baudrate":0})",
        R"({"connType":0,"ipAddr":"a","ipPort":-1,"serialPort":null,"baudrate":0})",
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":0})",
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":115201})",
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":-115200})",
        R"({"connType":0,"ipAddr":"a","ipPort":1,"serialPort":null,"baudrate":12345})",
    };
    for (const char* text : cases) {
        // Parsed outside the EXPECT_THROW, so a text here has to be valid JSON; a syntax error
        // would end the test instead of counting as a refusal.
        const auto json = nlohmann::ordered_json::parse(text);
        EXPECT_THROW(services::ConnectionSettings::fromJson(json),
                     services::ConnectionSettingsError)
            << text;
    }
}

TEST(ConnectionSettingsJson, PortAndRateLimitsAreAccepted) {
    // The outermost accepted values: ports 1 and 65535, serial rates 50 and 4000000. A rate of 0
    // is accepted for TCP but refused for serial.
    const char* cases[] = {
        R"({"connType":0,"ipAddr":"a","ipPort":1,"serialPort":null,"baudrate":0})",
        R"({"connType":0,"ipAddr":"a","ipPort":65535,"serialPort":null,"baudrate":115200})",
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":50})",
        R"({"connType":1,"ipAddr":null,"ipPort":null,"serialPort":"x","baudrate":4000000})",
    };
    for (const char* text : cases) {
        EXPECT_NO_THROW(services::ConnectionSettings::fromJsonText(text)) << text;
    }
}

TEST(ConnectionSettingsText, RefusesOversizedDeepOrBrokenFilesBeforeBuildingThem) {
    const QByteArray valid = serialSettings().toJsonText();
    // The closing brace is cut off so that a case can append one more key and close the object
    // again.
    const QByteArray body = valid.chopped(1);
    // The object around the value counts as a level of its own. With a limit of 8, seven nested
    // arrays inside it are the deepest accepted text and eight are one too many.
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    struct Case {
        const char* name;
        QByteArray text;
        bool accepted;
    };
    // Brackets inside a string must not count as depth, and the escaped quote between them must
    // not end the string. Trailing spaces bring a valid text exactly to the size limit, then one
    // byte past it, so the size alone decides.
    const Case cases[] = {
        {"valid", valid, true},
        {"deepest allowed",
         body + ",\"x\":" + nested(services::ConnectionSettings::kMaxJsonDepth - 1) + "}", true},
        {"brackets in a string", body + ",\"x\":\"[[[[[[[[[[[[\\\"[[[[\"}", true},
        {"largest allowed",
         valid + QByteArray(services::ConnectionSettings::kMaxJsonTextSize - valid.size(), ' '),
         true},
        {"one level too deep",
         body + ",\"x\":" + nested(services::ConnectionSettings::kMaxJsonDepth) + "}", false},
        {"deep value before a key", "{\"a\":" + nested(100000) + ",\"b\":0}", false},
        {"one byte too large",
         valid + QByteArray(services::ConnectionSettings::kMaxJsonTextSize - valid.size() + 1, ' '),
         false},
        {"not JSON", "{\"connType\":", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        if (c.accepted) {
            // Comparing the value, not just the absence of an error, shows that the extra key x is
            // ignored and the known fields are still read.
            EXPECT_EQ(services::ConnectionSettings::fromJsonText(c.text), serialSettings())
                << c.name;
        } else {
            EXPECT_THROW(services::ConnectionSettings::fromJsonText(c.text),
                         services::ConnectionSettingsError)
                << c.name;
        }
    }
}

TEST(ConnectionSettingsText, RefusalsNameTheLimit) {
    // The first text is nothing but spaces and would also fail as JSON, so its message shows that
    // the size is checked first. In the second, eight arrays inside an object make nine levels.
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray(services::ConnectionSettings::kMaxJsonTextSize + 1, ' '),
         "connection settings: the file is larger than 16384 bytes"},
        {"{\"a\":" + test::nestedArrays(8) + "}",
         "connection settings: the file nests deeper than 8 levels"},
        {"[1]", "connection settings: not a JSON object"},
    };
    for (const auto& [text, message] : cases) {
        try {
            services::ConnectionSettings::fromJsonText(text);
            // Reached when nothing was thrown; without it a text that is wrongly accepted would
            // pass unnoticed.
            ADD_FAILURE() << message.toStdString();
        } catch (const services::ConnectionSettingsError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST(ConnectionSettingsFile, OnlyARegularFileOfASettingsFilesSizeIsRead) {
    QTemporaryDir folder;
    const QString stored = folder.filePath("connection_settings.json");
    ASSERT_TRUE(test::writeFile(stored, serialSettings().toJsonText()));
    const QString link = folder.filePath("link.json");
    ASSERT_TRUE(QFile::link(stored, link));
    const QString large = folder.filePath("large.json");
    // The spaces after the object keep the JSON valid, so the size is the one reason to refuse
    // this file.
    ASSERT_TRUE(test::writeFile(
        large, serialSettings().toJsonText() +
                   QByteArray(services::ConnectionSettings::kMaxJsonTextSize, ' ')));
    const QString fifo = test::makeFifo(folder, "fifo");
    ASSERT_FALSE(fifo.isEmpty());
    // An empty message marks a file that must be read. The link is accepted because its target is
    // a regular file, and for a missing file the system's own error text ends the message.
    const std::pair<QString, QString> cases[] = {
        {stored, QString()},
        {link, QString()},
        {large, "connection settings: the file is larger than 16384 bytes"},
        {fifo, "connection settings: the file is not a regular file"},
        {"/dev/zero", "connection settings: the file is not a regular file"},
        {folder.filePath("missing.json"),
         "connection settings: the file cannot be read: No such file or directory"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path.toStdString());
        try {
            EXPECT_EQ(services::ConnectionSettings::readFile(path), serialSettings());
            // Fails when a file that should be refused is read after all. In the other direction,
            // an unexpected refusal fails in the catch block, where its text is compared with an
            // empty one.
            EXPECT_TRUE(message.isEmpty());
        } catch (const services::ConnectionSettingsError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

// This form has no quotes around keys or texts and is not JSON, so fromJsonText() cannot read it
// back.
TEST(ConnectionSettingsText, MapNotationForLogs) {
    EXPECT_EQ(serialSettings().toString(),
              QStringLiteral("{connType: 1, ipAddr: null, ipPort: null, serialPort: /dev/ttyUSB0, "
                             "baudrate: 115200}"));
}

}  // namespace
}  // namespace tagbench
