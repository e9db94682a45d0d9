/*
 * Keeps a log of unacknowledged batches on disk and reads it back after a restart. recover()
 * replays the log and starts the file anew with what is still live. After that added() and gone()
 * only collect records in memory, flush() appends them, and compact() picks what stays and hands
 * it to rewrite(). A rewrite replaces the whole file and drops the collected records, so the list
 * given to it must be complete.
 */
#include "sighting_spool.h"

#include <QSaveFile>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "bridge_log.h"
#include "rfid/bounded_input.h"
#include "rfid/bounded_json.h"

namespace tagbench::cli {

namespace {

// One tags message: a batch of thousands of tags is still far below it.
constexpr qsizetype kMaxMessage = 16 * 1024 * 1024;
constexpr rfid::JsonLimits kMessageLimits{kMaxMessage, 8};

// The byte count lets recover() take the message as a block, whatever it contains, and notice a
// record that was cut short.
QByteArray batchRecord(quint64 order, const QByteArray& message) {
    return "B " + QByteArray::number(order) + ' ' + QByteArray::number(message.size()) + '\n' +
           message + '\n';
}

// The batch back from its message; false when it is not one.
bool fromMessage(const QByteArray& message, quint64 order, TagBatch& batch) {
    // In the order of the message, so that it is sent again byte for byte.
    nlohmann::ordered_json json;
    try {
        json = rfid::parseBoundedJson<nlohmann::ordered_json>(message, kMessageLimits,
                                                              QStringLiteral("A spooled message"));
    } catch (const rfid::InputLimitError&) {
        return false;
    }
    // is_object() comes first because looking up a key in an array or a number throws. A missing
    // key reads as null here, so the string test refuses that too.
    if (!json.is_object() || !json["runId"].is_string()) {
        return false;
    }
    batch.order = order;
    batch.runId = QString::fromStdString(json["runId"].get<std::string>());
    if (json.contains("event")) {
        batch.event = true;
        batch.tags.push_back(TagEntry{message.toStdString(), 1});
        return true;
    }
    if (!json["tags"].is_array() || !json["sequence"].is_number_unsigned() ||
        !json["time"].is_string()) {
        return false;
    }
    // What stands between the time and the tags (an interval's number and part) goes back as
    // it was.
    static const std::set<std::string> kFramed{"reader", "runId", "sequence", "time", "tags"};
    // An "interval" of 3 becomes ,"interval":3 with its leading comma, ready to be put in after
    // the time.
    for (const auto& [key, value] : json.items()) {
        if (!kFramed.contains(key)) {
            batch.frame += ',' + nlohmann::ordered_json(key).dump() + ':' + value.dump();
        }
    }
    batch.sequence = json["sequence"].get<quint64>();
    batch.time = QString::fromStdString(json["time"].get<std::string>());
    for (const nlohmann::ordered_json& tag : json["tags"]) {
        const int count =
            tag.is_object() && tag["count"].is_number_integer() ? tag["count"].get<int>() : 1;
        batch.tags.push_back(TagEntry{tag.dump(), count});
    }
    return true;
}

}  // namespace

SightingSpool::SightingSpool(QString path, qint64 maxBytes, QString reader)
    : m_path(std::move(path)), m_maxBytes(maxBytes), m_reader(std::move(reader)) {}

std::vector<TagBatch> SightingSpool::recover() {
    // Keyed by order, so the batches come out oldest first. Records B 4, B 5, G 4 leave only batch
    // 5, and a second B with the same order replaces the first.
    std::map<quint64, std::pair<TagBatch, QByteArray>> live;
    if (QFile::exists(m_path)) {
        QByteArray text;
        try {
            // Somewhat beyond the bound: the last records may have gone over it.
            text = rfid::readRegularFile(m_path, m_maxBytes + kMaxMessage,
                                         QStringLiteral("The spool %1").arg(m_path));
        } catch (const rfid::InputLimitError& error) {
            // text stays empty after this failure, so the loop below has nothing to read and the
            // rewrite gets an empty list.
            bridgeLog(LogLevel::error, m_reader + QStringLiteral(": ") + error.message() +
                                           QStringLiteral("; starting it afresh"));
        }
        qsizetype at = 0;
        while (at < text.size()) {
            const qsizetype end = text.indexOf('\n', at);
            if (end < 0) {
                break;
            }
            const QList<QByteArray> head = text.mid(at, end - at).split(' ');
            at = end + 1;
            bool ok = false;
            const quint64 order = head.size() >= 2 ? head[1].toULongLong(&ok) : 0;
            if (!ok) {
                break;
            }
            if (head[0] == "G" && head.size() == 2) {
                live.erase(order);
                continue;
            }
            const qsizetype bytes = head.size() == 3 ? head[2].toLongLong(&ok) : -1;
            // bytes is held to kMaxMessage before it enters the sum, and the 1 is the line break
            // after the message: "B 7 20" needs 21 more bytes.
            if (head[0] != "B" || !ok || bytes < 0 || bytes > kMaxMessage ||
                at + bytes + 1 > text.size()) {
                // Cut short by a kill, or not ours: what came before stands.
                break;
            }
            TagBatch batch;
            const QByteArray message = text.mid(at, bytes);
            // A message that is no batch is passed over by its length, and the records after it
            // still count.
            if (fromMessage(message, order, batch)) {
                live[order] = {std::move(batch), message};
            }
            at += bytes + 1;
        }
    }
    // These pointers lead into live, so the rewrite has to come before the batches are moved out
    // of it.
    std::vector<std::pair<const TagBatch*, QByteArray>> kept;
    for (const auto& [order, entry] : live) {
        kept.emplace_back(&entry.first, entry.second);
    }
    rewrite(kept);
    std::vector<TagBatch> batches;
    for (auto& [order, entry] : live) {
        batches.push_back(std::move(entry.first));
    }
    return batches;
}

void SightingSpool::added(const TagBatch& batch, const QByteArray& message) {
    m_pending += batchRecord(batch.order, message);
}

void SightingSpool::gone(quint64 order) {
    m_pending += "G " + QByteArray::number(order) + '\n';
}

void SightingSpool::flush() {
    // When the file cannot be opened, the records stay in m_pending for the next call.
    if (m_pending.isEmpty() || !openForAppend()) {
        return;
    }
    const qint64 written = m_file.write(m_pending);
    m_file.flush();
    if (written != m_pending.size()) {
        bridgeLog(LogLevel::error, m_reader + QStringLiteral(": the spool %1 cannot be written: %2")
                                                  .arg(m_path, m_file.errorString()));
        m_file.close();
    } else {
        m_size += written;
    }
    m_pending.clear();
}

void SightingSpool::rewrite(const std::vector<std::pair<const TagBatch*, QByteArray>>& live) {
    // Closed first, because the commit puts a new file in place of this one and later appends must
    // open that one.
    m_file.close();
    // QSaveFile writes to a temporary file and renames it on commit(), so a kill halfway leaves
    // the old log whole.
    QSaveFile file(m_path);
    QByteArray text;
    for (const auto& [batch, message] : live) {
        text += batchRecord(batch->order, message);
    }
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        bridgeLog(LogLevel::error, m_reader + QStringLiteral(": the spool %1 cannot be written: %2")
                                                  .arg(m_path, file.errorString()));
    }
    m_size = text.size();
    // The list passed in stands for the records collected so far; appending them later would
    // repeat batches.
    m_pending.clear();
}

void SightingSpool::compact(const std::vector<const TagBatch*>& sent, SightingBuffer& buffer,
                            const MessageOf& messageOf) {
    std::vector<std::pair<const TagBatch*, QByteArray>> live;
    qint64 bytes = 0;
    const auto keep = [&](const TagBatch& batch) {
        live.emplace_back(&batch, messageOf(batch));
        bytes += batchRecord(batch.order, live.back().second).size();
    };
    for (const TagBatch* batch : sent) {
        keep(*batch);
    }
    const std::size_t firstWaiting = live.size();
    for (const TagBatch& batch : buffer.batches()) {
        keep(batch);
    }
    // The buffer's oldest go first, each with its share of the file.
    std::size_t dropped = 0;
    // Stopping at three quarters leaves room to append before the next rewrite. With a bound of
    // 1000, 200 bytes sent and 300, 200 and 250 waiting, 950 is over 750, so the 300 goes and 650
    // stays.
    while (bytes > m_maxBytes * 3 / 4 && firstWaiting + dropped < live.size()) {
        const auto& [batch, message] = live[firstWaiting + dropped];
        // Measured before dropOldest(), which destroys the batch this entry points to.
        bytes -= batchRecord(batch->order, message).size();
        buffer.dropOldest();
        ++dropped;
    }
    // The dropped entries now point to destroyed batches, so they must leave the list before
    // rewrite() reads it. The others still hold: pop_front on a deque leaves the remaining
    // elements where they are.
    live.erase(live.begin() + qsizetype(firstWaiting),
               live.begin() + qsizetype(firstWaiting + dropped));
    rewrite(live);
}

bool SightingSpool::openForAppend() {
    if (m_file.isOpen()) {
        return true;
    }
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        bridgeLog(LogLevel::error, m_reader + QStringLiteral(": the spool %1 cannot be written: %2")
                                                  .arg(m_path, m_file.errorString()));
        return false;
    }
    return true;
}

}  // namespace tagbench::cli
