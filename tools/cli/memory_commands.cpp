// Whole-memory commands on one HF tag: NDEF messages, dumps, restores and comparisons.

#include <QFile>

#include "cli_session.h"
#include "commands.h"
#include "rfid/hex_string.h"
#include "rfid/ndef/ndef_records.h"
#include "rfid/ndef/ndef_wifi.h"
#include "services/csv/atomic_file_writer.h"
#include "services/service_registry.h"
#include "services/tag_operations/memory/bounded_file.h"
#include "services/tag_operations/memory/hf_tag_memory.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

using Json = nlohmann::ordered_json;

const QString kUidOption = QStringLiteral("--uid");
constexpr qsizetype kMaxVcardBytes = 32 * 1024;

Json recordJson(const rfid::NdefRecord& record) {
    const rfid::NdefRecordView view = rfid::describeNdefRecord(record);
    Json json;
    json["kind"] = view.kind.toStdString();
    for (const auto& [name, value] : view.fields) {
        json[name.toStdString()] = value.toStdString();
    }
    return json;
}

Json blocksJson(const QList<int>& blocks) {
    Json list = Json::array();
    for (const int block : blocks) {
        list.push_back(block);
    }
    return list;
}

// The one message --uri, --text, --wifi or --vcard asks for, and its secret (the Wi-Fi key).
std::pair<rfid::NdefRecord, QByteArray> recordToWrite(const Invocation& call) {
    const QStringList kinds{QStringLiteral("--uri"), QStringLiteral("--text"),
                            QStringLiteral("--wifi"), QStringLiteral("--vcard")};
    QStringList given;
    for (const QString& kind : kinds) {
        if (call.has(kind)) {
            given.append(kind);
        }
    }
    if (given.size() != 1) {
        throw UsageError(
            QStringLiteral("ndef write needs exactly one of --uri, --text, --wifi and "
                           "--vcard"));
    }
    const bool wifi = given[0] == QLatin1String("--wifi");
    for (const char* option : {"--auth", "--key"}) {
        if (call.has(QLatin1String(option)) && !wifi) {
            throw UsageError(QStringLiteral("%1 belongs to --wifi").arg(QLatin1String(option)));
        }
    }
    if (call.has(QStringLiteral("--lang")) && given[0] != QLatin1String("--text")) {
        throw UsageError(QStringLiteral("--lang belongs to --text"));
    }
    if (given[0] == QLatin1String("--uri")) {
        return {rfid::ndefUriRecord(call.text(QStringLiteral("--uri"))), {}};
    }
    if (given[0] == QLatin1String("--text")) {
        QString language = QStringLiteral("en");
        if (call.has(QStringLiteral("--lang"))) {
            language = call.text(QStringLiteral("--lang"));
        }
        return {rfid::ndefTextRecord(call.text(QStringLiteral("--text")), language), {}};
    }
    if (wifi) {
        if (!call.has(QStringLiteral("--auth"))) {
            throw UsageError(
                QStringLiteral("--wifi needs --auth (%1)").arg(rfid::wifiAuthenticationWords()));
        }
        rfid::WifiCredential credential;
        credential.ssid = call.text(QStringLiteral("--wifi"));
        credential.authentication = call.text(QStringLiteral("--auth"));
        credential.key = call.text(QStringLiteral("--key")).toUtf8();
        return {rfid::ndefWifiRecord(credential), credential.key};
    }
    const QByteArray vcard = services::readRegularFile(call.text(QStringLiteral("--vcard")),
                                                       kMaxVcardBytes, QStringLiteral("vCard"));
    return {rfid::ndefVcardRecord(vcard), {}};
}

services::HfTagMemory& memory(CliSession& session) {
    return *session.services().hfTagMemoryProvider();
}

services::MfcKeyDictionary dictionary(const Invocation& call) {
    services::MfcKeyDictionary keys;
    if (call.has(QStringLiteral("--keys"))) {
        keys.addFile(call.text(QStringLiteral("--keys")));
    }
    return keys;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    const QString problem = services::AtomicFileWriter::writeNow(path, bytes);
    if (!problem.isEmpty()) {
        throw services::TagFileError(QStringLiteral("Cannot write %1: %2").arg(path, problem));
    }
}

void printDifferences(CliSession& session, const QList<services::BlockDifference>& differences,
                      const QList<int>& unreadable) {
    for (const services::BlockDifference& difference : differences) {
        Json json;
        json["block"] = difference.block;
        json["first"] = rfid::toHexString(difference.first).toStdString();
        json["second"] = rfid::toHexString(difference.second).toStdString();
        if (unreadable.contains(difference.block)) {
            json["unreadable"] = true;
        }
        session.output().print(json);
    }
}

}  // namespace

QCoro::Task<int> runNdef(CliSession& session, const Invocation& call) {
    const QString action = call.positionals.at(0);
    if (action == QLatin1String("read")) {
        const std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
            const auto content = co_await memory(session).readNdef();
            if (!content) {
                co_return 1;
            }
            Json json;
            json["uid"] = call.text(kUidOption).toUpper().toStdString();
            json["type"] =
                content->capability.kind == rfid::NdefCapability::Kind::type2 ? "Type 2" : "Type 5";
            json["version"] = QStringLiteral("%1.%2")
                                  .arg(content->capability.majorVersion)
                                  .arg(content->capability.minorVersion)
                                  .toStdString();
            json["capacity"] = content->capability.areaBytes;
            json["writable"] = content->capability.writable;
            json["records"] = Json::array();
            for (const rfid::NdefRecord& record : content->records) {
                json["records"].push_back(recordJson(record));
            }
            session.output().print(json);
            co_return 0;
        };
        co_return co_await onTag(session, call, kUidOption, operation);
    }
    if (action != QLatin1String("write")) {
        throw UsageError(QStringLiteral("Unknown ndef action \"%1\" (read or write)").arg(action));
    }
    const auto [record, secret] = recordToWrite(call);
    const QList<rfid::NdefRecord> records{record};
    const QByteArray key = secret;
    const std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
        const bool written = co_await memory(session).writeNdef(records, key);
        co_return written ? 0 : 1;
    };
    co_return co_await onTag(session, call, kUidOption, operation);
}

QCoro::Task<int> runDump(CliSession& session, const Invocation& call) {
    const services::MfcKeyDictionary keys = dictionary(call);
    const QString out = call.text(QStringLiteral("--out"));
    const std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
        const auto dump = co_await memory(session).dump(keys);
        if (!dump) {
            co_return 1;
        }
        writeFile(out, dump->memory);
        if (call.has(QStringLiteral("--json"))) {
            writeFile(out + QStringLiteral(".json"),
                      QByteArray::fromStdString(dump->toJson().dump(2)) + '\n');
        }
        Json summary;
        summary["uid"] = dump->uid.toStdString();
        summary["tagType"] = dump->tagType.toStdString();
        summary["blockCount"] = dump->layout.blockCount;
        summary["blockSize"] = dump->layout.blockSize;
        summary["unreadableBlocks"] = blocksJson(dump->unreadable);
        summary["out"] = out.toStdString();
        session.output().print(summary);
        co_return 0;
    };
    co_return co_await onTag(session, call, kUidOption, operation);
}

QCoro::Task<int> runRestore(CliSession& session, const Invocation& call) {
    const QByteArray image = services::readImageFile(call.positionals.at(0));
    services::HfTagMemory::RestoreOptions options;
    options.trailers = call.has(QStringLiteral("--trailers"));
    if (call.has(QStringLiteral("--permanent")) && !options.trailers) {
        throw UsageError(QStringLiteral("--permanent belongs to --trailers"));
    }
    // The second confirmation of what cannot be undone is given on the command line.
    const bool permanent = call.has(QStringLiteral("--permanent"));
    options.confirmPermanent = [permanent](QString) -> QCoro::Task<bool> { co_return permanent; };
    options.keys = dictionary(call);
    const std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
        const auto report = co_await memory(session).restore(image, options);
        if (!report) {
            co_return 1;
        }
        Json json;
        json["written"] = report->written;
        json["failedBlocks"] = blocksJson(report->failed);
        session.output().print(json);
        co_return report->failed.isEmpty() ? 0 : 1;
    };
    co_return co_await onTag(session, call, kUidOption, operation);
}

QCoro::Task<int> runCompare(CliSession& session, const Invocation& call) {
    const bool withTag = call.has(kUidOption);
    if (withTag && (call.positionals.size() != 1 || !call.connection)) {
        throw UsageError(QStringLiteral(
            "Usage: tagbench-cli (--tcp HOST[:PORT] | --serial PORT) compare --uid UID FILE"));
    }
    if (!withTag && (call.positionals.size() != 2 || call.connection)) {
        throw UsageError(QStringLiteral("Usage: tagbench-cli compare FILE FILE"));
    }
    const QByteArray first = services::readImageFile(call.positionals.at(0));
    if (!withTag) {
        const QByteArray second = services::readImageFile(call.positionals.at(1));
        const QList<services::BlockDifference> differences =
            services::compareImages(first, second, services::imageBlockSize(first.size()));
        printDifferences(session, differences, {});
        co_return differences.isEmpty() ? 0 : 1;
    }
    const services::MfcKeyDictionary keys = dictionary(call);
    const std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
        const auto comparison = co_await memory(session).compareWithTag(first, keys);
        if (!comparison) {
            co_return 1;
        }
        printDifferences(session, comparison->differences, comparison->unreadable);
        co_return comparison->differences.isEmpty() ? 0 : 1;
    };
    co_return co_await onTag(session, call, kUidOption, operation);
}

}  // namespace tagbench::cli
