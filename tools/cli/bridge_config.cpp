/*
 * Turns the bridge's JSON text into a BridgeConfig, or throws a UsageError that says which setting
 * is at fault. The text first passes the size and depth limits, then the parser with
 * DuplicateKeyCheck as its callback, and only then do readBroker and readReader walk the tree.
 * They wrap objects in a Section, which builds the path for messages and collects the keys asked
 * for, so checkKnown() has to come after the last read of its object. Password, sign-in and TLS
 * files are opened during this walk, so a bad path fails the load itself.
 */
#include "bridge_config.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_io.h"
#include "epcis_checks.h"
#include "reader_address.h"
#include "rfid/bounded_json.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

// Keeps the keys in the order of the file: settings are written in that order.
using Json = nlohmann::ordered_json;

// A configuration for a few hundred readers is some ten kilobytes, nested four levels (the file,
// its readers, a reader, its settings); anything far beyond is not one.
constexpr rfid::JsonLimits kConfigLimits{1024 * 1024, 16};
// A password of any sign-in method fits many times over.
constexpr qsizetype kMaxPasswordFileSize = 4096;
// Certificate chains and keys: a long chain is some tens of kilobytes.
constexpr qsizetype kMaxTlsFileSize = 1024 * 1024;

// Used in both directions: readReader() looks up the word to get the kind, inventoryName() the
// kind to get the word. The message in readReader() that lists the words is written out by hand
// and has to follow a change here.
constexpr std::array kInventories{
    std::pair{std::string_view("single"), BridgeInventory::single},
    std::pair{std::string_view("continuous"), BridgeInventory::continuous},
    std::pair{std::string_view("mux"), BridgeInventory::mux},
};

// Text of the file in a message, with control characters written as escapes: the message stays
// one line whatever a key or value holds.
QString shown(const QString& text) {
    QString result;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            result += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            result += c;
        }
    }
    return result;
}

// Since this does not return, code after a call may rely on the condition it checked, and
// functions with a result need no return after it. Field and problem both pass through shown(), so
// callers hand over raw text from the file.
[[noreturn]] void reject(const QString& field, const QString& problem) {
    throw UsageError(shown(field + QLatin1Char(' ') + problem));
}

// One object of the file with its path for messages ("readers[1]"); every key read is
// remembered, so that a misspelt one is reported instead of silently ignored.
class Section {
public:
    Section(const Json& value, QString path) : m_value(value), m_path(std::move(path)) {
        if (!m_value.is_object()) {
            reject(m_path, QStringLiteral("must be an object"));
        }
    }

    // The path is empty for an object without a parent path, which then gives the bare key.
    // Otherwise the key is appended: "readers[1].events" and "zones" give
    // "readers[1].events.zones".
    QString field(const char* key) const {
        return m_path.isEmpty() ? QString::fromLatin1(key)
                                : m_path + QLatin1Char('.') + QLatin1String(key);
    }

    const Json* find(const char* key) {
        // Remembered before the lookup and even if the key is absent, so asking is what makes a
        // key known. Asking twice does no harm, as m_known is a set.
        m_known.insert(QString::fromLatin1(key));
        const auto it = m_value.find(key);
        return it == m_value.end() ? nullptr : &*it;
    }

    // An empty result means only that the key is absent, since "" in the file is rejected. Callers
    // can therefore turn an absent key into an empty QString and later test isEmpty() for "not
    // given". With required set, the result holds a value and may be dereferenced directly.
    std::optional<QString> text(const char* key, bool required = false) {
        const Json* value = find(key);
        if (!value) {
            if (required) {
                reject(field(key), QStringLiteral("is missing"));
            }
            return std::nullopt;
        }
        if (!value->is_string() || value->get<std::string>().empty()) {
            reject(field(key), QStringLiteral("must be a non-empty text"));
        }
        return QString::fromStdString(value->get<std::string>());
    }

    std::optional<int> number(const char* key, int minimum, int maximum) {
        const Json* value = find(key);
        if (!value) {
            return std::nullopt;
        }
        // A number written as 5.0 is a floating-point value to the parser and is refused. The
        // range is tested on 64 bits before the cast to int below, so a value such as 4294967297
        // is rejected instead of being cut down to 1.
        if (!value->is_number_integer() || value->get<qint64>() < minimum ||
            value->get<qint64>() > maximum) {
            reject(
                field(key),
                QStringLiteral("must be a whole number from %1 to %2").arg(minimum).arg(maximum));
        }
        return int(value->get<qint64>());
    }

    std::optional<double> seconds(const char* key, double minimum, double maximum) {
        const Json* value = find(key);
        if (!value) {
            return std::nullopt;
        }
        // Unlike number(), this takes whole and fractional values alike: 2 and 0.5 are both
        // seconds.
        if (!value->is_number() || value->get<double>() < minimum ||
            value->get<double>() > maximum) {
            reject(field(key), QStringLiteral("must be a number of seconds from %1 to %2")
                                   .arg(minimum)
                                   .arg(maximum));
        }
        return value->get<double>();
    }

    std::optional<bool> flag(const char* key) {
        const Json* value = find(key);
        if (!value) {
            return std::nullopt;
        }
        if (!value->is_boolean()) {
            reject(field(key), QStringLiteral("must be true or false"));
        }
        return value->get<bool>();
    }

    // Compares the keys of the object with those asked for through find(). Called too early, it
    // would report a valid setting that has not been read yet.
    void checkKnown() const {
        for (const auto& [key, value] : m_value.items()) {
            if (!m_known.contains(QString::fromStdString(key))) {
                reject(field(key.c_str()), QStringLiteral("is not a known setting"));
            }
        }
    }

private:
    // A reference, not a copy: the parsed tree has to outlive the Section, and so do the pointers
    // that find() returns into it.
    const Json& m_value;
    QString m_path;
    QSet<QString> m_known;
};

// Topic levels must not contain MQTT wildcards; reader names also no level separator.
void checkTopicPart(const QString& field, const QString& text, bool allowSlash) {
    static const QRegularExpression wildcard(QStringLiteral("[+#\\x00]"));
    // With allowSlash, "plant/line1" passes but "/plant" and "plant/" do not, as each would add an
    // empty topic level. Without it a slash is refused anywhere.
    if (text.contains(wildcard) || (!allowSlash && text.contains(QLatin1Char('/'))) ||
        text.startsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('/'))) {
        reject(field, allowSlash
                          ? QStringLiteral("must not contain +, # or a leading or trailing /")
                          : QStringLiteral("must not contain /, + or #"));
    }
}

// A secret from its file, without the file's own line end.
QByteArray readSecretFile(const QString& field, const QString& path) {
    QByteArray secret;
    try {
        secret = rfid::readRegularFile(path, kMaxPasswordFileSize, field);
    } catch (const rfid::InputLimitError& error) {
        throw UsageError(error.message());
    }
    // Takes off every trailing CR and LF, so "secret\r\n" and "secret\n\n" both give "secret".
    // Spaces and tabs at the end stay part of the secret.
    while (secret.endsWith('\n') || secret.endsWith('\r')) {
        secret.chop(1);
    }
    return secret;
}

// Reads the password from whichever of the two sources is given and returns an empty array if
// neither is. Both keys are asked for up front, so both count as known to checkKnown() whichever
// is used.
QByteArray readPassword(Section& broker) {
    const std::optional<QString> file = broker.text("passwordFile");
    const std::optional<QString> variable = broker.text("passwordEnv");
    if (file && variable) {
        reject(broker.field("passwordFile"),
               QStringLiteral("and broker.passwordEnv cannot both be given"));
    }
    QByteArray password;
    if (file) {
        password = readSecretFile(broker.field("passwordFile"), *file);
    } else if (variable) {
        // Tested apart from reading, because qgetenv() gives an empty array both for a variable
        // that is unset and for one set to nothing. Only the unset one is an error here.
        if (!qEnvironmentVariableIsSet(variable->toLocal8Bit().constData())) {
            reject(broker.field("passwordEnv"),
                   QStringLiteral("names the variable %1, which is not set").arg(*variable));
        }
        password = qgetenv(variable->toLocal8Bit().constData());
    }
    return password;
}

// A file the configuration names is tried now, so that a typing error stops the bridge at once
// with the file named, rather than failing every connection attempt later.
void checkReadable(const QString& field, const QString& path) {
    // Empty stands for a setting that was not given, so there is nothing to try.
    if (path.isEmpty()) {
        return;
    }
    try {
        rfid::openRegularFile(path, kMaxTlsFileSize, field + QStringLiteral(" ") + path);
    } catch (const rfid::InputLimitError& error) {
        throw UsageError(shown(error.message()));
    }
}

// Accepts one number for all topics or an object with a number per kind. Without the key, qos
// keeps the defaults it came with.
void readQos(Section& broker, BridgeQos& qos) {
    const Json* value = broker.find("qos");
    if (!value) {
        return;
    }
    if (value->is_number_integer()) {
        // Goes back through number() for the range check, so "qos": 2 is rejected there. The
        // fallback of 1 does not come into play, since the key is known to be present.
        const int level = broker.number("qos", 0, 1).value_or(1);
        qos = BridgeQos{level, level, level};
        return;
    }
    if (!value->is_object()) {
        reject(broker.field("qos"), QStringLiteral("must be 0, 1 or an object"));
    }
    Section kinds(*value, broker.field("qos"));
    // A kind left out keeps its previous value: {"tags": 0} gives 0 for tags and leaves status and
    // reply at 1.
    qos.tags = kinds.number("tags", 0, 1).value_or(qos.tags);
    qos.status = kinds.number("status", 0, 1).value_or(qos.status);
    qos.reply = kinds.number("reply", 0, 1).value_or(qos.reply);
    kinds.checkKnown();
}

BridgeBroker readBroker(const Json& root) {
    const auto it = root.find("broker");
    if (it == root.end()) {
        reject(QStringLiteral("broker"), QStringLiteral("is missing"));
    }
    Section broker(*it, QStringLiteral("broker"));
    BridgeBroker result;
    // Taken from the parsed tree, so spaces and line breaks in the file make no difference. The
    // order of the keys does, because this Json type preserves it.
    result.source = it->dump();
    MqttEndpoint& endpoint = result.endpoint;
    endpoint.host = broker.text("host").value_or(endpoint.host);
    endpoint.caFile = broker.text("caFile").value_or(QString());
    endpoint.certFile = broker.text("certFile").value_or(QString());
    endpoint.keyFile = broker.text("keyFile").value_or(QString());
    // The default port follows from TLS: 1883 without a CA file, 8883 with one. This is why caFile
    // has to be read before the port; a port given in the file wins in both cases.
    endpoint.port =
        broker.number("port", 1, 65535).value_or(endpoint.caFile.isEmpty() ? 1883 : 8883);
    endpoint.keepAliveSeconds = broker.number("keepAlive", 5, 3600).value_or(30);
    endpoint.username = broker.text("username").value_or(QString());
    // Empty: the bridge keeps an id of its own beside the file.
    endpoint.clientId = broker.text("clientId").value_or(QString());
    if (!endpoint.clientId.isEmpty()) {
        checkTopicPart(broker.field("clientId"), endpoint.clientId, false);
    }
    // True if exactly one of the two is given. The message names the absent one: with only
    // certFile set, it is broker.keyFile that is reported.
    if (endpoint.certFile.isEmpty() != endpoint.keyFile.isEmpty()) {
        reject(broker.field(endpoint.certFile.isEmpty() ? "certFile" : "keyFile"),
               QStringLiteral("is missing: a client certificate needs its key and the other way "
                              "round"));
    }
    if (!endpoint.certFile.isEmpty() && endpoint.caFile.isEmpty()) {
        reject(broker.field("caFile"),
               QStringLiteral("is missing: a client certificate needs TLS"));
    }
    checkReadable(broker.field("caFile"), endpoint.caFile);
    checkReadable(broker.field("certFile"), endpoint.certFile);
    checkReadable(broker.field("keyFile"), endpoint.keyFile);
    // Read before the username is checked, so an unreadable password file or an unset variable is
    // reported ahead of an absent username.
    const QByteArray password = readPassword(broker);
    // Asks whether a password setting is present, not whether the password has content: an empty
    // variable named by passwordEnv still calls for a username.
    if (broker.find("passwordFile") || broker.find("passwordEnv")) {
        if (endpoint.username.isEmpty()) {
            reject(broker.field("username"), QStringLiteral("is missing: a password needs it"));
        }
        endpoint.password = password;
    }
    result.prefix = broker.text("prefix").value_or(result.prefix);
    checkTopicPart(broker.field("prefix"), result.prefix, true);
    readQos(broker, result.qos);
    result.bufferLimit = broker.number("bufferLimit", 1, 100000000).value_or(100000);
    result.window = broker.number("window", 1, 65535).value_or(result.window);
    result.heartbeatSeconds = broker.number("heartbeat", 1, 3600).value_or(result.heartbeatSeconds);
    broker.checkKnown();
    return result;
}

services::ConnectionSettings readConnection(Section& reader) {
    const std::optional<QString> tcp = reader.text("tcp");
    const std::optional<QString> serial = reader.text("serial");
    // Equal means both or neither were given, and either is an error. From here on exactly one of
    // the two holds a value, so dereferencing serial when tcp is empty is valid.
    if (tcp.has_value() == serial.has_value()) {
        reject(reader.field("tcp"), QStringLiteral("or %1 must be given, and only one of them")
                                        .arg(reader.field("serial")));
    }
    try {
        return tcp ? tcpSettings(*tcp) : serialSettings(*serial);
    } catch (const UsageError& error) {
        // The address parser's message does not say which setting it came from, so it is thrown
        // again with the field in front.
        reject(reader.field(tcp ? "tcp" : "serial"),
               QStringLiteral("is not usable: ") + error.message());
    }
}

QString settingText(const Json& value) {
    // Strings are taken out directly because dump() would put them in JSON quotes. Numbers do go
    // through dump() and come out in the parser's form, so 2.50 in the file becomes "2.5".
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return QString::fromStdString(value.dump());
}

// A password sent to a host elsewhere over plain http would travel in the clear.
bool isLoopback(const QUrl& url) {
    const QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || address.isLoopback();
}

std::optional<EpcisSettings> readEpcis(Section& reader) {
    const Json* value = reader.find("epcis");
    if (!value) {
        return std::nullopt;
    }
    Section epcis(*value, reader.field("epcis"));
    EpcisSettings result;
    // Pairs each key with the member it fills, so one loop reads and checks all settings that
    // follow the same rule. A further URI setting needs only another entry.
    const std::array uris{std::pair{"readPoint", &EpcisSettings::readPoint},
                          std::pair{"bizLocation", &EpcisSettings::bizLocation}};
    for (const auto& [key, member] : uris) {
        QString& uri = result.*member;
        uri = epcis.text(key).value_or(QString());
        // Empty means the key was not given, which is allowed; text() has already refused an
        // explicit "".
        if (!uri.isEmpty() && !isEpcisUri(uri)) {
            reject(epcis.field(key), QStringLiteral("must be a URI with a scheme, such as "
                                                    "urn:epc:id:sgln:0614141.00777.0"));
        }
    }
    const std::array words{std::pair{"bizStep", &EpcisSettings::bizStep},
                           std::pair{"disposition", &EpcisSettings::disposition}};
    for (const auto& [key, member] : words) {
        QString& word = result.*member;
        word = epcis.text(key).value_or(QString());
        if (!word.isEmpty() && !isVocabularyWord(word) && !isEpcisUri(word)) {
            reject(epcis.field(key), QStringLiteral("must be a vocabulary word (lower-case "
                                                    "letters, digits and _) or a URI"));
        }
    }
    const QString per = epcis.text("per").value_or(QStringLiteral("interval"));
    if (per != QLatin1String("interval") && per != QLatin1String("arrival")) {
        reject(epcis.field("per"),
               QStringLiteral("must be one of interval, arrival, not \"%1\"").arg(per));
    }
    // Only the two words are left after the check above, so whatever is not arrival is interval.
    result.per = per == QLatin1String("arrival") ? EpcisPer::arrival : EpcisPer::interval;
    result.interval =
        std::chrono::milliseconds(epcis.number("intervalMs", 100, 3600000).value_or(1000));
    if (const std::optional<QString> url = epcis.text("captureUrl")) {
        // The address is not repeated: it may hold what it must not.
        result.captureUrl = QUrl(*url, QUrl::StrictMode);
        const QString problem = captureUrlProblem(result.captureUrl);
        if (!problem.isEmpty()) {
            reject(epcis.field("captureUrl"), problem);
        }
    }
    if (const std::optional<QString> file = epcis.text("captureAuthFile")) {
        // Relies on captureUrl having been read and checked just above. Credentials without an
        // address to send them to are an error rather than being ignored.
        if (result.captureUrl.isEmpty()) {
            reject(epcis.field("captureAuthFile"), QStringLiteral("needs a captureUrl"));
        }
        // The scheme is checked before the secret file is opened, so credentials that may not be
        // sent are not read at all. Plain http remains allowed for a receiver on the same machine.
        if (result.captureUrl.scheme() != QLatin1String("https") &&
            !isLoopback(result.captureUrl)) {
            reject(epcis.field("captureAuthFile"),
                   QStringLiteral("needs an https captureUrl: the password would travel in the "
                                  "clear to %1")
                       .arg(result.captureUrl.host()));
        }
        result.captureAuth = readSecretFile(epcis.field("captureAuthFile"), *file);
        if (!result.captureAuth.contains(':')) {
            reject(epcis.field("captureAuthFile"), QStringLiteral("must hold USER:PASSWORD"));
        }
    }
    epcis.checkKnown();
    return result;
}

constexpr std::array kReportModes{
    std::pair{std::string_view("every"), ReportMode::every},
    std::pair{std::string_view("unique"), ReportMode::unique},
};
// Antennas and multiplexer ports of the largest set-ups are numbered well below this.
constexpr int kMaxAntenna = 256;
// Beyond this a single message is more than a spool record or a default broker takes.
constexpr int kMaxMessageBytes = 16 * 1024 * 1024;
// One hour and one day in milliseconds. Both fit an int, the type in which number() checks and
// returns its values.
constexpr int kMaxIntervalMs = 3600000;
constexpr int kMaxDepartAfterMs = 86400000;

// Overwrites only what the section gives; the defaults already in report stay for the rest. An
// absent section leaves the report as it was.
void readReport(Section& reader, BridgeReport& report) {
    const Json* value = reader.find("report");
    if (!value) {
        return;
    }
    Section section(*value, reader.field("report"));
    if (const std::optional<QString> mode = section.text("mode")) {
        const auto known =
            std::find_if(kReportModes.begin(), kReportModes.end(),
                         [&mode](const auto& entry) { return mode->toStdString() == entry.first; });
        if (known == kReportModes.end()) {
            reject(section.field("mode"),
                   QStringLiteral("must be one of every, unique, not \"%1\"").arg(*mode));
        }
        report.mode = known->second;
    }
    // The current value doubles as the default and goes through int because number() works in int.
    // The default of 1000 ms fits easily.
    report.interval = std::chrono::milliseconds(
        section.number("intervalMs", 10, kMaxIntervalMs).value_or(int(report.interval.count())));
    report.maxMessageBytes = section.number("maxMessageBytes", 512, kMaxMessageBytes)
                                 .value_or(int(report.maxMessageBytes));
    section.checkKnown();
}

// Takes the finished report because departAfterMs is measured against its interval, so
// readReport() has to run first.
std::optional<BridgeEvents> readEvents(Section& reader, const BridgeReport& report) {
    const Json* value = reader.find("events");
    if (!value) {
        return std::nullopt;
    }
    Section section(*value, reader.field("events"));
    BridgeEvents events;
    const int departAfter = section.number("departAfterMs", 1, kMaxDepartAfterMs)
                                .value_or(int(events.departAfter.count()));
    // The default is checked as well: with a report interval of 10000 ms and no departAfterMs, the
    // default of 5000 ms is too short and the file is rejected until a longer time is given.
    if (departAfter < report.interval.count()) {
        reject(section.field("departAfterMs"),
               QStringLiteral("must be at least the report interval (%1 ms)")
                   .arg(report.interval.count()));
    }
    events.departAfter = std::chrono::milliseconds(departAfter);
    if (const Json* zones = section.find("zones")) {
        if (!zones->is_object()) {
            reject(section.field("zones"), QStringLiteral("must be an object of ANTENNA: NAME"));
        }
        for (const auto& [key, name] : zones->items()) {
            const QString field =
                section.field("zones") + QLatin1Char('.') + QString::fromStdString(key);
            bool ok = false;
            const int antenna = QString::fromStdString(key).toInt(&ok);
            // The number is turned back into text and compared with the key, so only the plain
            // spelling passes: "01" reads as 1 but is not "1". Without this, "1" and "01" would be
            // two distinct keys for one antenna, and the later would replace the earlier in the
            // map.
            if (!ok || antenna < 1 || antenna > kMaxAntenna ||
                QString::number(antenna) != QString::fromStdString(key)) {
                reject(
                    field,
                    QStringLiteral("must name an antenna by its number, 1 to %1").arg(kMaxAntenna));
            }
            if (!name.is_string() || name.get<std::string>().empty()) {
                reject(field, QStringLiteral("must be a non-empty text"));
            }
            events.zones[antenna] = QString::fromStdString(name.get<std::string>());
        }
    }
    section.checkKnown();
    return events;
}

BridgeReader readReader(const Json& value, const QString& path) {
    Section reader(value, path);
    BridgeReader result;
    // Covers the whole entry, so a change to any setting of this reader, nested ones included,
    // makes the text differ.
    result.source = value.dump();
    // Dereferenced at once: with required set, text() either returns a value or throws.
    result.name = *reader.text("name", true);
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (!allowed.match(result.name).hasMatch()) {
        reject(reader.field("name"),
               QStringLiteral("may hold only letters, digits, '_', '.' and '-'"));
    }
    result.connection = readConnection(reader);
    const QString inventory = *reader.text("inventory", true);
    bool known = false;
    for (const auto& [word, kind] : kInventories) {
        if (inventory.toStdString() == word) {
            result.inventory = kind;
            known = true;
        }
    }
    if (!known) {
        reject(reader.field("inventory"),
               QStringLiteral("must be one of single, continuous, mux, not \"%1\"").arg(inventory));
    }
    if (const std::optional<double> interval = reader.seconds("interval", 0.05, 3600)) {
        // An interval for a continuous or mux inventory is refused instead of being ignored, so
        // the inventory kind has to be known by now.
        if (result.inventory != BridgeInventory::single) {
            reject(reader.field("interval"), QStringLiteral("is only for single inventories"));
        }
        // Rounded, not cut off, because decimal fractions are inexact in binary: 1.005 * 1000 is
        // 1004.9999999999999, which would otherwise become 1004 ms instead of 1005.
        result.interval = std::chrono::milliseconds(std::llround(*interval * 1000));
    }
    // Left empty if the file says nothing, which stays distinct from an explicit false.
    result.tid = reader.flag("tid");
    result.rssi = reader.flag("rssi");
    result.epcis = readEpcis(reader);
    if (const Json* settings = reader.find("settings")) {
        if (!settings->is_object()) {
            reject(reader.field("settings"), QStringLiteral("must be an object of NAME: VALUE"));
        }
        for (const auto& [name, setting] : settings->items()) {
            // Only single values have a text form for a reader setting; null is refused too, since
            // dump() would turn it into the word "null".
            if (setting.is_object() || setting.is_array() || setting.is_null()) {
                reject(reader.field("settings") + QLatin1Char('.') + QString::fromStdString(name),
                       QStringLiteral("must be a text, a number or true or false"));
            }
            result.settings.append({QString::fromStdString(name), settingText(setting)});
        }
    }
    readReport(reader, result.report);
    // Has to follow readReport(), whose interval is the lower bound for departAfterMs.
    result.events = readEvents(reader, result.report);
    if (const Json* io = reader.find("io")) {
        Section section(*io, reader.field("io"));
        const int poll = section.number("pollMs", 0, kMaxInputPollMs).value_or(0);
        // The accepted values have a gap: 0 switches polling off, and from there the next valid
        // value is kMinInputPollMs. number() can only check one unbroken range, so the gap is
        // checked here.
        if (poll > 0 && poll < kMinInputPollMs) {
            reject(section.field("pollMs"), QStringLiteral("must be 0 (off) or from %1 to %2")
                                                .arg(kMinInputPollMs)
                                                .arg(kMaxInputPollMs));
        }
        result.inputPoll = std::chrono::milliseconds(poll);
        section.checkKnown();
    }
    reader.checkKnown();
    return result;
}

// "line 3, column 14" of a byte offset, counted from 1 as editors do.
QString position(const QByteArray& text, std::size_t offset) {
    // At an unexpected end of the text the parser reports one byte past the last, so the offset is
    // limited to the size of the text.
    const qsizetype end = std::min<qsizetype>(qsizetype(offset), text.size());
    const QByteArrayView before(text.constData(), end);
    // Without a line feed lastIndexOf() gives -1, which makes the line start at 0.
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return QStringLiteral("line %1, column %2").arg(before.count('\n') + 1).arg(end - lineStart);
}

// Where the parser is, as a path for messages ("readers[].settings"), and the keys of each open
// object: a key given twice would otherwise silently win over the first.
class DuplicateKeyCheck {
public:
    // The parser calls this at each start, end, key and value. Returning true keeps the element in
    // the result; false would drop it from the tree.
    bool operator()(int, nlohmann::detail::parse_event_t event, Json& parsed) {
        using Event = nlohmann::detail::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                // childName() is evaluated before the new frame is pushed, so it still looks at
                // the parent: the last key if that is an object, "[]" if it is an array, and
                // nothing for the root.
                m_frames.push_back(Frame{event == Event::object_start, {}, childName()});
                break;
            case Event::object_end:
            case Event::array_end:
                // The keys of the closed object go with its frame, so two readers may each have a
                // "name" without it counting as given twice.
                m_frames.pop_back();
                break;
            case Event::key: {
                const std::string key = parsed.get<std::string>();
                // insert() reports false in second if the key was already there. A key event
                // occurs only inside an object, so the innermost frame exists and is that
                // object's.
                if (!m_frames.back().keys.insert(key).second) {
                    const QString path = pathTo(QString::fromStdString(key));
                    throw UsageError(shown(path) + QStringLiteral(" is given twice"));
                }
                // Names the object or array that may open next. A nested object leaves its own
                // last key here, but in an object each further child is preceded by a new key
                // event, so a stale one is not used.
                m_key = key;
                break;
            }
            case Event::value:
                break;
        }
        return true;
    }

private:
    struct Frame {
        // False for an array, whose set of keys stays empty.
        bool object;
        std::set<std::string> keys;
        QString name;
    };

    QString childName() const {
        if (m_frames.empty()) {
            return QString();
        }
        return m_frames.back().object ? QString::fromStdString(m_key) : QStringLiteral("[]");
    }

    // Joins the names of the open frames, outermost first. For a key "power" repeated in a
    // reader's settings, the frames are the unnamed root, "readers", "[]" and "settings", which
    // gives "readers[].settings.power". The "[]" is attached without a dot.
    QString pathTo(const QString& key) const {
        QString path;
        for (const Frame& frame : m_frames) {
            if (frame.name.isEmpty()) {
                continue;
            }
            if (!path.isEmpty() && frame.name != QLatin1String("[]")) {
                path += QLatin1Char('.');
            }
            path += frame.name;
        }
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }

    // Grows and shrinks with the nesting: the front is the root, the back the innermost object or
    // array still open.
    std::vector<Frame> m_frames;
    std::string m_key;
};

Json parseWithoutDuplicates(const QByteArray& json) {
    try {
        // Each parse gets a fresh check, so no keys carry over. The UsageError for a repeated key
        // is not one of the parser's exceptions and passes both handlers below unchanged.
        return Json::parse(json.begin(), json.end(), DuplicateKeyCheck());
    } catch (const nlohmann::json::parse_error& error) {
        // nlohmann's own text repeats the position and the token in its words; the position in
        // lines and columns is what an operator looks for.
        throw UsageError(QStringLiteral("is not valid JSON at %1").arg(position(json, error.byte)));
    } catch (const nlohmann::json::out_of_range&) {
        // The only other refusal of the parser: a number beyond what a double holds.
        throw UsageError(QStringLiteral("is not valid JSON: a number is out of range"));
    }
}

}  // namespace

QString inventoryName(BridgeInventory inventory) {
    for (const auto& [word, kind] : kInventories) {
        if (kind == inventory) {
            // A string_view need not end in a zero byte, so the length is handed over explicitly.
            return QString::fromLatin1(word.data(), qsizetype(word.size()));
        }
    }
    return {};
}

BridgeConfig parseBridgeConfig(const QByteArray& json) {
    Json root;
    try {
        // Runs before the parser so that an oversized or too deeply nested text is turned away
        // before a tree is built from it.
        rfid::checkJsonText(json, kConfigLimits, QStringLiteral("the file"));
    } catch (const rfid::InputLimitError& error) {
        throw UsageError(error.message());
    }
    root = parseWithoutDuplicates(json);
    if (!root.is_object()) {
        throw UsageError(QStringLiteral("must be a JSON object"));
    }
    BridgeConfig config;
    config.broker = readBroker(root);
    if (const auto spool = root.find("spool"); spool != root.end()) {
        Section section(*spool, QStringLiteral("spool"));
        BridgeSpool settings;
        settings.dir = *section.text("dir", true);
        // The folder is not created here; it has to exist already.
        if (!QFileInfo(settings.dir).isDir() || !QFileInfo(settings.dir).isWritable()) {
            reject(section.field("dir"),
                   QStringLiteral("%1 is not a folder this bridge may write to").arg(settings.dir));
        }
        // The upper limit is the largest value of a 32-bit int, in which number() works. The
        // default of 64 MiB, 67108864, fits as well.
        settings.maxBytes =
            section.number("maxBytes", 65536, 2147483647).value_or(settings.maxBytes);
        section.checkKnown();
        config.broker.spool = settings;
        // Added to the broker's text so that a change to the spool alone also shows up as a change
        // of the broker.
        config.broker.source += spool->dump();
    }
    const auto readers = root.find("readers");
    if (readers == root.end() || !readers->is_array() || readers->empty()) {
        reject(QStringLiteral("readers"), QStringLiteral("must be a non-empty list"));
    }
    QSet<QString> names;
    for (std::size_t i = 0; i < readers->size(); ++i) {
        const QString path = QStringLiteral("readers[%1]").arg(i);
        BridgeReader reader = readReader(readers->at(i), path);
        // The later entry is blamed: if readers[0] and readers[3] share a name, the message points
        // to readers[3].name.
        if (names.contains(reader.name)) {
            reject(path + QStringLiteral(".name"),
                   QStringLiteral("\"%1\" is given to two readers").arg(reader.name));
        }
        names.insert(reader.name);
        config.readers.append(std::move(reader));
    }
    // The root is not wrapped in a Section, so its keys are compared with a fixed list, and a new
    // top-level section has to be added here too. As this comes last, errors inside the sections
    // are reported first.
    for (const auto& [key, value] : root.items()) {
        if (key != "broker" && key != "readers" && key != "spool") {
            reject(QString::fromStdString(key), QStringLiteral("is not a known setting"));
        }
    }
    return config;
}

// Reading and parsing are handled apart because their messages differ: the reader is given a label
// with the path, while errors from parseBridgeConfig() know only the field and get the path put in
// front here.
BridgeConfig loadBridgeConfig(const QString& path) {
    QByteArray text;
    try {
        text = rfid::readRegularFile(path, kConfigLimits.maxBytes,
                                     QStringLiteral("Bridge configuration %1").arg(path));
    } catch (const rfid::InputLimitError& error) {
        throw UsageError(error.message());
    }
    try {
        return parseBridgeConfig(text);
    } catch (const UsageError& error) {
        throw UsageError(
            QStringLiteral("Bridge configuration %1: %2").arg(shown(path), error.message()));
    }
}

}  // namespace tagbench::cli
