#include "bridge_message.h"

#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include "json_output.h"

namespace tagbench::cli {

QString bridgeTime(const QDateTime& time) {
    // The rows of a batch share one time; turning a local time into UTC asks the C library about
    // the zone (a file look-up each time) and the formatting is slow too, so the last one is kept.
    static QDateTime lastTime;
    static QString lastText;
    if (time.timeSpec() != lastTime.timeSpec() || time != lastTime) {
        lastTime = time;
        lastText = time.toUTC().toString(Qt::ISODateWithMs);
    }
    return lastText;
}

QString bridgeTimeNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString newRunId() {
    const quint64 high = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1").arg(high, 16, 16, QLatin1Char('0'));
}

std::string tagEntryJson(const rfid::InventoryResult& row, ReportedFields reported) {
    // The tool's own row form, less what the reader was not asked for, with the time in UTC.
    nlohmann::ordered_json json = rowJson(row);
    if (json.is_null()) {
        return {};
    }
    if (json.contains("epc")) {
        if (!reported.tid || json["tid"] == "") {
            json.erase("tid");
        }
        if (!reported.rssi) {
            json.erase("rssi");
        }
    }
    if (row.timestamp.isValid()) {
        json["timestamp"] = bridgeTime(row.timestamp).toStdString();
    } else {
        json.erase("timestamp");
    }
    return json.dump();
}

QByteArray tagMessage(const QString& reader, const QString& runId, const TagBatch& batch) {
    if (batch.event) {
        return batch.tags.empty() ? QByteArray()
                                  : QByteArray::fromStdString(batch.tags.front().json);
    }
    // The tags are already JSON; only the frame is built here.
    const nlohmann::json name = reader.toStdString();
    const nlohmann::json run = runId.toStdString();
    const nlohmann::json time = batch.time.toStdString();
    std::string text = "{\"reader\":" + name.dump() + ",\"runId\":" + run.dump() +
                       ",\"sequence\":" + std::to_string(batch.sequence) +
                       ",\"time\":" + time.dump() + batch.frame + ",\"tags\":[";
    for (std::size_t i = 0; i < batch.tags.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += batch.tags[i].json;
    }
    text += "]}";
    return QByteArray::fromStdString(text);
}

}  // namespace tagbench::cli
