// The bridge's configuration file: defaults, every kind of value, and the one line that names a
// bad field.

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "bridge_config.h"
#include "support/hostile_files.h"
#include "support/qstring_printer.h"
#include "usage_error.h"

namespace tagbench::cli {
namespace {

// Covers a full configuration with one TCP and one serial reader. Values absent from the JSON,
// such as the buffer limit of 100000, show the defaults.
TEST(BridgeConfigTest, TheIssuesExampleGetsItsReadersAndTheDefaults) {
    const BridgeConfig config = parseBridgeConfig(R"({
        "broker": {"host": "127.0.0.1", "port": 1883, "prefix": "tagbench", "qos": 1},
        "readers": [{"name": "dock1", "tcp": "10.0.0.5:10001", "inventory": "continuous"},
                    {"name": "dock2", "serial": "/dev/ttyUSB0", "inventory": "mux",
                     "tid": true, "rssi": false,
                     "settings": {"Region": "FCC", "Inventory Settings/Only new Tags": true}}]})");
    EXPECT_EQ(config.broker.endpoint.host, "127.0.0.1");
    EXPECT_EQ(config.broker.endpoint.port, 1883);
    EXPECT_EQ(config.broker.prefix, "tagbench");
    // The single number given for qos reaches the separate kinds; tags and status are checked
    // here.
    EXPECT_EQ(config.broker.qos.tags, 1);
    EXPECT_EQ(config.broker.qos.status, 1);
    EXPECT_EQ(config.broker.bufferLimit, 100000);
    // No password source is configured, so the optional stays empty rather than holding an empty
    // password.
    EXPECT_FALSE(config.broker.endpoint.password.has_value());
    // ASSERT stops the test on a wrong size, because the indexing below would otherwise go out of
    // range.
    ASSERT_EQ(config.readers.size(), 2);
    const BridgeReader& dock1 = config.readers[0];
    EXPECT_EQ(dock1.name, "dock1");
    EXPECT_EQ(dock1.connection.connType, device::ConnectionType::tcp);
    // The tcp text is split at the colon into host and port.
    EXPECT_EQ(dock1.connection.ipAddr, "10.0.0.5");
    EXPECT_EQ(dock1.connection.ipPort, 10001);
    EXPECT_EQ(dock1.inventory, BridgeInventory::continuous);
    // An omitted tid stays unset, which differs from an explicit false.
    EXPECT_FALSE(dock1.tid.has_value());
    const BridgeReader& dock2 = config.readers[1];
    EXPECT_EQ(dock2.connection.connType, device::ConnectionType::serial);
    EXPECT_EQ(dock2.connection.serialPort, "/dev/ttyUSB0");
    EXPECT_EQ(dock2.inventory, BridgeInventory::mux);
    EXPECT_EQ(dock2.tid, true);
    EXPECT_EQ(dock2.rssi, false);
    // In the order of the file, values as texts.
    ASSERT_EQ(dock2.settings.size(), 2);
    EXPECT_EQ(dock2.settings[0], (QPair<QString, QString>{"Region", "FCC"}));
    // The slash in the key is kept as part of one name, and the JSON boolean arrives as the text
    // "true".
    EXPECT_EQ(dock2.settings[1],
              (QPair<QString, QString>{"Inventory Settings/Only new Tags", "true"}));
}

TEST(BridgeConfigTest, InputPollingIsOffUnlessAnIntervalIsGiven) {
    const BridgeConfig config = parseBridgeConfig(R"({"broker": {}, "readers": [
        {"name": "a", "tcp": "h", "inventory": "mux"},
        {"name": "b", "tcp": "h", "inventory": "mux", "io": {}},
        {"name": "c", "tcp": "h", "inventory": "mux", "io": {"pollMs": 0}},
        {"name": "d", "tcp": "h", "inventory": "mux", "io": {"pollMs": 50}},
        {"name": "e", "tcp": "h", "inventory": "single", "io": {"pollMs": 60000}}]})");
    const std::chrono::milliseconds expected[] = {
        std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::chrono::milliseconds(0),
        std::chrono::milliseconds(50), std::chrono::milliseconds(60000)};
    ASSERT_EQ(config.readers.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(config.readers[i].inputPoll, expected[i]) << i;
    }
}

TEST(BridgeConfigTest, QosPerTopicKindAndTlsMoveTheDefaultPort) {
    // The files a configuration names must be there when it is read.
    QTemporaryDir dir;
    for (const char* name : {"ca.pem", "c.pem", "k.pem"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const BridgeConfig config = parseBridgeConfig(QStringLiteral(R"({
        "broker": {"qos": {"tags": 0, "reply": 0}, "caFile": "%1/ca.pem", "certFile": "%1/c.pem",
                   "keyFile": "%1/k.pem"},
        "readers": [{"name": "a", "tcp": "h", "inventory": "single"}]})")
                                                      .arg(dir.path())
                                                      .toUtf8());
    EXPECT_EQ(config.broker.qos.tags, 0);
    EXPECT_EQ(config.broker.qos.status, 1);
    EXPECT_EQ(config.broker.qos.reply, 0);
    EXPECT_EQ(config.broker.endpoint.port, 8883);
    EXPECT_EQ(config.broker.endpoint.caFile, dir.filePath(QStringLiteral("ca.pem")));
    EXPECT_EQ(config.readers[0].connection.ipPort, 10001);
}

TEST(BridgeConfigTest, ThePasswordComesFromItsFileWithoutTheLineEndOrFromTheEnvironment) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("s3cret pass\n");
    // Closing flushes the text to disk before the parser opens the file by name. The file itself
    // stays until the QTemporaryFile object is destroyed.
    file.close();
    // The path is known only at run time, so it is inserted for %1 before the JSON is converted to
    // bytes.
    const QByteArray fromFile =
        QStringLiteral(R"({"broker": {"username": "u", "passwordFile": "%1"},
                           "readers": [{"name": "a", "tcp": "h", "inventory": "mux"}]})")
            .arg(file.fileName())
            .toUtf8();
    // Only the line end is removed; the space inside the password must survive.
    EXPECT_EQ(parseBridgeConfig(fromFile).broker.endpoint.password, QByteArray("s3cret pass"));

    // The variable has to be set before parsing. It stays set for the rest of the process, so the
    // UnsetVariable case below uses a different name.
    qputenv("TAGBENCH_TEST_BROKER_PASSWORD", "from env");
    const BridgeConfig fromEnv = parseBridgeConfig(R"({
        "broker": {"username": "u", "passwordEnv": "TAGBENCH_TEST_BROKER_PASSWORD"},
        "readers": [{"name": "a", "tcp": "h", "inventory": "mux"}]})");
    EXPECT_EQ(fromEnv.broker.endpoint.password, QByteArray("from env"));
    EXPECT_EQ(fromEnv.broker.endpoint.username, "u");
}

TEST(BridgeConfigTest, AnEpcisSectionGetsItsPlaceWordsCaptureAndDefaults) {
    QTemporaryFile auth;
    ASSERT_TRUE(auth.open());
    auth.write("dock:s3cret\r\n");
    auth.close();
    const BridgeConfig config = parseBridgeConfig(QStringLiteral(R"({"broker": {}, "readers": [
            {"name": "a", "tcp": "h", "inventory": "mux",
             "epcis": {"readPoint": "urn:epc:id:sgln:0614141.00777.0",
                       "bizLocation": "https://id.example/loc/7", "bizStep": "receiving",
                       "disposition": "https://ref.gs1.org/cbv/Disp-in_progress",
                       "per": "arrival", "intervalMs": 250,
                       "captureUrl": "https://epcis.example/capture",
                       "captureAuthFile": "%1"}},
            {"name": "b", "tcp": "h", "inventory": "mux", "epcis": {}},
            {"name": "c", "tcp": "h", "inventory": "mux",
             "epcis": {"captureUrl": "http://127.0.0.1:8080/capture", "captureAuthFile": "%1"}},
            {"name": "d", "tcp": "h", "inventory": "mux"}]})")
                                                      .arg(auth.fileName())
                                                      .toUtf8());
    ASSERT_EQ(config.readers.size(), 4);
    const EpcisSettings& full = config.readers[0].epcis.value();
    EXPECT_EQ(full.readPoint, "urn:epc:id:sgln:0614141.00777.0");
    EXPECT_EQ(full.bizLocation, "https://id.example/loc/7");
    EXPECT_EQ(full.bizStep, "receiving");
    EXPECT_EQ(full.disposition, "https://ref.gs1.org/cbv/Disp-in_progress");
    EXPECT_EQ(full.per, EpcisPer::arrival);
    EXPECT_EQ(full.interval, std::chrono::milliseconds(250));
    EXPECT_EQ(full.captureUrl, QUrl("https://epcis.example/capture"));
    EXPECT_EQ(full.captureAuth, QByteArray("dock:s3cret"));
    const EpcisSettings& plain = config.readers[1].epcis.value();
    EXPECT_EQ(plain.per, EpcisPer::interval);
    EXPECT_EQ(plain.interval, std::chrono::milliseconds(1000));
    EXPECT_TRUE(plain.captureUrl.isEmpty());
    EXPECT_TRUE(plain.readPoint.isEmpty());
    // A password over plain http only to this machine itself.
    EXPECT_EQ(config.readers[2].epcis.value().captureAuth, QByteArray("dock:s3cret"));
    EXPECT_FALSE(config.readers[3].epcis.has_value());

    ASSERT_TRUE(auth.open());
    auth.resize(0);
    auth.write("only a password\n");
    auth.close();
    try {
        parseBridgeConfig(QStringLiteral(R"({"broker": {}, "readers": [
            {"name": "a", "tcp": "h", "inventory": "mux",
             "epcis": {"captureUrl": "https://e.example/c", "captureAuthFile": "%1"}}]})")
                              .arg(auth.fileName())
                              .toUtf8());
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.message(), "readers[0].epcis.captureAuthFile must hold USER:PASSWORD");
    }
}

TEST(BridgeConfigTest, ReportsAndEventsTakeTheirKeysAndDefaults) {
    const BridgeConfig config = parseBridgeConfig(R"({"broker": {}, "readers": [
        {"name": "a", "tcp": "h", "inventory": "mux",
         "report": {"mode": "unique", "intervalMs": 250, "maxMessageBytes": 2048},
         "events": {"departAfterMs": 250, "zones": {"1": "dock-in", "12": "dock-out"}}},
        {"name": "b", "tcp": "h", "inventory": "mux", "events": {}}]})");
    const BridgeReader& a = config.readers[0];
    EXPECT_EQ(a.report.mode, ReportMode::unique);
    EXPECT_EQ(a.report.interval, std::chrono::milliseconds(250));
    EXPECT_EQ(a.report.maxMessageBytes, 2048);
    ASSERT_TRUE(a.events.has_value());
    EXPECT_EQ(a.events->departAfter, std::chrono::milliseconds(250));
    EXPECT_EQ(a.events->zones, (std::map<int, QString>{{1, QStringLiteral("dock-in")},
                                                       {12, QStringLiteral("dock-out")}}));
    const BridgeReader& b = config.readers[1];
    EXPECT_EQ(b.report.mode, ReportMode::every);
    EXPECT_EQ(b.report.interval, std::chrono::milliseconds(1000));
    ASSERT_TRUE(b.events.has_value());
    EXPECT_EQ(b.events->departAfter, std::chrono::milliseconds(5000));
    EXPECT_TRUE(b.events->zones.empty());
    EXPECT_FALSE(config.readers.size() > 2);
}

// One faulty configuration and its expected error. The name becomes part of the test's name, so it
// must be unique and made of characters GoogleTest accepts there, without spaces or dashes.
struct Rejected {
    const char* name;
    const char* json;
    const char* message;
};

class BridgeConfigRejectTest : public ::testing::TestWithParam<Rejected> {};

TEST_P(BridgeConfigRejectTest, NamesTheField) {
    try {
        parseBridgeConfig(GetParam().json);
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.message().toStdString(), GetParam().message);
    }
}

#define READER R"("readers": [{"name": "a", "tcp": "h", "inventory": "mux"}])"
#define EPCIS \
    R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux", "epcis": )"

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeConfigRejectTest,
    ::testing::Values(
        Rejected{"NotAnObject", "[]", "must be a JSON object"},
        // Found by the fuzz target: the parser throws another kind of error for it.
        Rejected{"HugeNumber", R"({"broker": {"port": 5555555555555555E55555}})",
                 "is not valid JSON: a number is out of range"},
        Rejected{"CutShort", R"({"broker": )", "is not valid JSON at line 1, column 11"},
        Rejected{"StrayComma", "{\n  \"broker\": {},\n  \"readers\": [,]\n}",
                 "is not valid JSON at line 3, column 15"},
        Rejected{"DuplicateBrokerKey", R"({"broker": {"host": "a", "host": "b"}, )" READER "}",
                 "broker.host is given twice"},
        Rejected{"DuplicateReaderKey",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "inventory": "single"}]})",
                 "readers[].inventory is given twice"},
        Rejected{"DuplicateSetting",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "settings": {"Region": "FCC", "Region": "ETSI"}}]})",
                 "readers[].settings.Region is given twice"},
        Rejected{"DuplicateSection", R"({"broker": {}, "broker": {}, )" READER "}",
                 "broker is given twice"},
        Rejected{"NoBroker", "{" READER "}", "broker is missing"},
        Rejected{"BrokerNotObject", R"({"broker": 3, )" READER "}", "broker must be an object"},
        Rejected{"EmptyHost", R"({"broker": {"host": ""}, )" READER "}",
                 "broker.host must be a non-empty text"},
        Rejected{"PortZero", R"({"broker": {"port": 0}, )" READER "}",
                 "broker.port must be a whole number from 1 to 65535"},
        Rejected{"QosTwo", R"({"broker": {"qos": 2}, )" READER "}",
                 "broker.qos must be a whole number from 0 to 1"},
        Rejected{"QosWord", R"({"broker": {"qos": "high"}, )" READER "}",
                 "broker.qos must be 0, 1 or an object"},
        Rejected{"UnknownQosKind", R"({"broker": {"qos": {"tag": 1}}, )" READER "}",
                 "broker.qos.tag is not a known setting"},
        Rejected{"WildcardPrefix", R"({"broker": {"prefix": "a/#"}, )" READER "}",
                 "broker.prefix must not contain +, # or a leading or trailing /"},
        Rejected{"CertWithoutKey", R"({"broker": {"caFile": "c", "certFile": "x"}, )" READER "}",
                 "broker.keyFile is missing: a client certificate needs its key and the other "
                 "way round"},
        Rejected{"CertWithoutTls", R"({"broker": {"certFile": "x", "keyFile": "y"}, )" READER "}",
                 "broker.caFile is missing: a client certificate needs TLS"},
        Rejected{"PasswordWithoutUser", R"({"broker": {"passwordEnv": "HOME"}, )" READER "}",
                 "broker.username is missing: a password needs it"},
        Rejected{
            "UnsetVariable",
            R"({"broker": {"username": "u", "passwordEnv": "TAGBENCH_NO_SUCH_VARIABLE"}, )" READER
            "}",
            "broker.passwordEnv names the variable TAGBENCH_NO_SUCH_VARIABLE, which is not "
            "set"},
        Rejected{"MissingPasswordFile",
                 R"({"broker": {"username": "u", "passwordFile": "/nonexistent/pw"}, )" READER "}",
                 "broker.passwordFile cannot be read: No such file or directory"},
        Rejected{"PasswordFileIsADevice",
                 R"({"broker": {"username": "u", "passwordFile": "/dev/zero"}, )" READER "}",
                 "broker.passwordFile is not a regular file"},
        Rejected{"DeepHost",
                 R"({"broker": {"host": [[[[[[[[[[[[[[[["h"]]]]]]]]]]]]]]]]}, )" READER "}",
                 "the file nests deeper than 16 levels"},
        Rejected{"NoReaders", R"({"broker": {}, "readers": []})",
                 "readers must be a non-empty list"},
        Rejected{"ReaderNotObject", R"({"broker": {}, "readers": [1]})",
                 "readers[0] must be an object"},
        Rejected{"NoName", R"({"broker": {}, "readers": [{"tcp": "h", "inventory": "mux"}]})",
                 "readers[0].name is missing"},
        Rejected{"NoAddress", R"({"broker": {}, "readers": [{"name": "a", "inventory": "mux"}]})",
                 "readers[0].tcp or readers[0].serial must be given, and only one of them"},
        Rejected{
            "BadTcpPort",
            R"({"broker": {}, "readers": [{"name": "a", "tcp": "h:99999", "inventory": "mux"}]})",
            "readers[0].tcp is not usable: Invalid TCP port \"99999\""},
        Rejected{"NoInventory", R"({"broker": {}, "readers": [{"name": "a", "tcp": "h"}]})",
                 "readers[0].inventory is missing"},
        Rejected{"UnknownInventory",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "report"}]})",
                 "readers[0].inventory must be one of single, continuous, mux, not \"report\""},
        Rejected{
            "TidText",
            R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux", "tid": "yes"}]})",
            "readers[0].tid must be true or false"},
        Rejected{
            "SettingList",
            R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux", "settings": {"Region": []}}]})",
            "readers[0].settings.Region must be a text, a number or true or false"},
        Rejected{"EpcisNotObject", EPCIS "true}]}", "readers[0].epcis must be an object"},
        Rejected{"ReadPointWithoutScheme", EPCIS R"({"readPoint": "dock1"}}]})",
                 "readers[0].epcis.readPoint must be a URI with a scheme, such as "
                 "urn:epc:id:sgln:0614141.00777.0"},
        Rejected{"BizLocationWithABlank", EPCIS R"({"bizLocation": "urn:a b"}}]})",
                 "readers[0].epcis.bizLocation must be a URI with a scheme, such as "
                 "urn:epc:id:sgln:0614141.00777.0"},
        Rejected{"BizStepNotAWord", EPCIS R"({"bizStep": "Receiving"}}]})",
                 "readers[0].epcis.bizStep must be a vocabulary word (lower-case letters, digits "
                 "and _) or a URI"},
        Rejected{"DispositionNotAWord", EPCIS R"({"disposition": "in progress"}}]})",
                 "readers[0].epcis.disposition must be a vocabulary word (lower-case letters, "
                 "digits and _) or a URI"},
        Rejected{"UnknownPer", EPCIS R"({"per": "batch"}}]})",
                 "readers[0].epcis.per must be one of interval, arrival, not \"batch\""},
        Rejected{"ShortInterval", EPCIS R"({"intervalMs": 50}}]})",
                 "readers[0].epcis.intervalMs must be a whole number from 100 to 3600000"},
        Rejected{"FtpCapture", EPCIS R"({"captureUrl": "ftp://epcis.example/c"}}]})",
                 "readers[0].epcis.captureUrl must be an http or https address"},
        // The address is not repeated: the password stays out of the line.
        Rejected{"CredentialsInTheCaptureUrl",
                 EPCIS R"({"captureUrl": "https://dock:s3cret@epcis.example/c"}}]})",
                 "readers[0].epcis.captureUrl must not hold credentials; give them in "
                 "captureAuthFile"},
        Rejected{"AuthWithoutCapture", EPCIS R"({"captureAuthFile": "/x"}}]})",
                 "readers[0].epcis.captureAuthFile needs a captureUrl"},
        Rejected{"AuthInTheClear",
                 EPCIS R"({"captureUrl": "http://epcis.example/c", "captureAuthFile": "/x"}}]})",
                 "readers[0].epcis.captureAuthFile needs an https captureUrl: the password would "
                 "travel in the clear to epcis.example"},
        Rejected{"MissingAuthFile",
                 EPCIS
                 R"({"captureUrl": "https://e.example/c", "captureAuthFile": "/nonexistent/a"}}]})",
                 "readers[0].epcis.captureAuthFile cannot be read: No such file or directory"},
        Rejected{"UnknownEpcisKey", EPCIS R"({"bizstep": "receiving"}}]})",
                 "readers[0].epcis.bizstep is not a known setting"},
        Rejected{"UnknownReportMode",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "report": {"mode": "batch"}}]})",
                 "readers[0].report.mode must be one of every, unique, not \"batch\""},
        Rejected{"IntervalTooShort",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "report": {"intervalMs": 9}}]})",
                 "readers[0].report.intervalMs must be a whole number from 10 to 3600000"},
        Rejected{"IntervalTooLong",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "report": {"intervalMs": 3600001}}]})",
                 "readers[0].report.intervalMs must be a whole number from 10 to 3600000"},
        Rejected{"MessageTooSmall",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "report": {"mode": "unique", "maxMessageBytes": 511}}]})",
                 "readers[0].report.maxMessageBytes must be a whole number from 512 to 16777216"},
        Rejected{"UnknownReportKey",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "report": {"interval": 5}}]})",
                 "readers[0].report.interval is not a known setting"},
        Rejected{"DepartBeforeTheInterval",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "report": {"intervalMs": 2000}, "events": {"departAfterMs": 1999}}]})",
                 "readers[0].events.departAfterMs must be at least the report interval (2000 ms)"},
        Rejected{"DefaultDepartBeforeALongInterval",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "report": {"intervalMs": 60000}, "events": {}}]})",
                 "readers[0].events.departAfterMs must be at least the report interval (60000 ms)"},
        Rejected{"ZoneOfAWord",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "events": {"zones": {"left": "dock-in"}}}]})",
                 "readers[0].events.zones.left must name an antenna by its number, 1 to 256"},
        Rejected{"ZoneOfAntennaZero",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "events": {"zones": {"0": "dock-in"}}}]})",
                 "readers[0].events.zones.0 must name an antenna by its number, 1 to 256"},
        Rejected{"ZoneWithALeadingZero",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "events": {"zones": {"01": "dock-in"}}}]})",
                 "readers[0].events.zones.01 must name an antenna by its number, 1 to 256"},
        Rejected{"ZoneWithoutAName",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "events": {"zones": {"1": ""}}}]})",
                 "readers[0].events.zones.1 must be a non-empty text"},
        Rejected{"ZonesAList",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "events": {"zones": ["dock-in"]}}]})",
                 "readers[0].events.zones must be an object of ANTENNA: NAME"},
        Rejected{"IoPollTooFast",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "io": {"pollMs": 49}}]})",
                 "readers[0].io.pollMs must be 0 (off) or from 50 to 60000"},
        Rejected{"IoPollTooSlow",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "io": {"pollMs": 60001}}]})",
                 "readers[0].io.pollMs must be a whole number from 0 to 60000"},
        Rejected{"IoPollSeconds",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "io": {"pollMs": 0.5}}]})",
                 "readers[0].io.pollMs must be a whole number from 0 to 60000"},
        Rejected{"IoNotObject",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "io": 100}]})",
                 "readers[0].io must be an object"},
        Rejected{"IoUnknownKey",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux",
                     "io": {"poll": 100}}]})",
                 "readers[0].io.poll is not a known setting"},
        Rejected{"SameName",
                 R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux"},
                                               {"name": "a", "tcp": "g", "inventory": "mux"}]})",
                 "readers[1].name \"a\" is given to two readers"},
        Rejected{"UnknownTopKey", R"({"broker": {}, "reader": [], )" READER "}",
                 "reader is not a known setting"},
        Rejected{"LineEndsInAKey", R"({"broker": {"port\nx\r": 1}, )" READER "}",
                 "broker.port\\u000ax\\u000d is not a known setting"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BridgeConfigFileTest, OnlyARegularFileOfAConfigurationsSizeIsRead) {
    QTemporaryDir folder;
    const QString good = folder.filePath("bridge.json");
    const QByteArray config = R"({"broker": {}, )" READER "}";
    ASSERT_TRUE(test::writeFile(good, config));
    const QString link = folder.filePath("link.json");
    ASSERT_TRUE(QFile::link(good, link));
    const QString huge = folder.filePath("huge.json");
    ASSERT_TRUE(test::writeFile(huge, QByteArray(1024 * 1024 + 1, '[')));
    const QString deep = folder.filePath("deep.json");
    ASSERT_TRUE(test::writeFile(
        deep, "{\"broker\": {\"host\": " + test::nestedArrays(100000) + "}, " READER "}"));
    const QString fifo = test::makeFifo(folder, "fifo");
    ASSERT_FALSE(fifo.isEmpty());
    const std::pair<QString, QString> cases[] = {
        {good, QString()},
        {link, QString()},
        {huge, "Bridge configuration " + huge + " is larger than 1048576 bytes"},
        {deep, "Bridge configuration " + deep + ": the file nests deeper than 16 levels"},
        {fifo, "Bridge configuration " + fifo + " is not a regular file"},
        {"/dev/zero", "Bridge configuration /dev/zero is not a regular file"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path.toStdString());
        try {
            EXPECT_EQ(loadBridgeConfig(path).readers.size(), 1);
            EXPECT_TRUE(message.isEmpty());
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message(), message);
        }
    }
}

}  // namespace
}  // namespace tagbench::cli
