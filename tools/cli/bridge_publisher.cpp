/*
 * Carries one reader's batches to the broker over a connection of its own. publishTags() numbers a
 * batch and buffers it, pump() moves batches from the buffer to m_inFlight as far as the window
 * allows, and onPublished() lets go of what was taken and pumps again. A lost connection puts the
 * rest back in order and arms the retry timer. The optional spool follows each batch on disk by
 * its order number. Status and inputs are kept as last values and sent again on every connection.
 */
#include "bridge_publisher.h"

#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "bridge_log.h"
#include "bridge_message.h"

namespace tagbench::cli {

namespace {

constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kRetryLimit{30000};
constexpr double kJitter = 0.25;
// Sightings dropped meanwhile are told at most this often.
constexpr std::chrono::milliseconds kDropReport{1000};
// A kill loses at most what came in since the last write.
constexpr std::chrono::milliseconds kSpoolWrite{100};
// EPCIS documents handed to the broker and not yet taken; one more is dropped. Each may be
// hundreds of kilobytes, and there is one per interval.
constexpr std::size_t kMaxEpcisInFlight = 8;

// Each reader needs its own client id, since an MQTT broker ends the older of two connections with
// the same one: "bridge" and reader "dock" make "bridge-dock".
MqttEndpoint endpointFor(const BridgeBroker& broker, const QString& reader) {
    MqttEndpoint endpoint = broker.endpoint;
    endpoint.clientId += QLatin1Char('-') + reader;
    return endpoint;
}

QString topicOf(const BridgeBroker& broker, const QString& reader, const char* kind) {
    return broker.prefix + QLatin1Char('/') + reader + QLatin1Char('/') + QLatin1String(kind);
}

// Published by the broker when the connection ends without a goodbye: the bridge died, its host
// or network went, or another client took the id.
QByteArray willOf(const QString& reader, const QString& runId) {
    const nlohmann::ordered_json will{{"reader", reader.toStdString()},
                                      {"state", "offline"},
                                      {"reason", "lost"},
                                      {"runId", runId.toStdString()}};
    return QByteArray::fromStdString(will.dump());
}

void say(const QString& line, LogLevel level = LogLevel::info) {
    bridgeLog(level, line);
}

}  // namespace

// The initialiser of m_client reads m_reader and m_runId, so both have to be declared before it.
// The will uses the status topic, so a lost bridge shows up where its state is read.
BridgePublisher::BridgePublisher(const BridgeBroker& broker, QString reader, QString runId,
                                 QObject* parent)
    : QObject(parent),
      m_broker(broker),
      m_reader(std::move(reader)),
      m_runId(std::move(runId)),
      m_client(endpointFor(broker, m_reader),
               MqttWill{topicOf(broker, m_reader, "status"), willOf(m_reader, m_runId),
                        broker.qos.status, true}),
      m_buffer(broker.bufferLimit),
      m_backoff(kFirstRetry, kRetryLimit, kJitter,
                [] { return QRandomGenerator::global()->generateDouble(); }) {
    // One attempt for each arming: onConnectionLost() picks the next delay itself.
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, &m_client, &MqttClient::open);
    if (broker.spool) {
        m_spool = std::make_unique<SightingSpool>(
            QDir(broker.spool->dir).filePath(m_reader + QStringLiteral(".spool")),
            broker.spool->maxBytes, m_reader);
        m_spoolWrite.setInterval(kSpoolWrite);
        QObject::connect(&m_spoolWrite, &QTimer::timeout, this, &BridgePublisher::flushSpool);
        m_buffer.observeTrims([this](const TagBatch& batch, bool whole) {
            // A batch dropped whole is struck from the spool; one that was only cut is added again
            // under its old order, with the message it makes now.
            if (whole) {
                m_spool->gone(batch.order);
            } else {
                m_spool->added(batch, messageOf(batch));
            }
        });
    }
    m_dropReport.setInterval(kDropReport);
    QObject::connect(&m_dropReport, &QTimer::timeout, this, &BridgePublisher::reportDropped);
    QObject::connect(&m_client, &MqttClient::connected, this, &BridgePublisher::onConnected);
    QObject::connect(&m_client, &MqttClient::connectionLost, this,
                     &BridgePublisher::onConnectionLost);
    QObject::connect(&m_client, &MqttClient::published, this, &BridgePublisher::onPublished);
    QObject::connect(&m_client, &MqttClient::messageReceived, this,
                     [this](const QString& topic, const QByteArray& payload, bool) {
                         // The parameter hides the member function, hence this->.
                         if (topic == this->topic("cmd")) {
                             emit commandReceived(payload);
                         }
                     });
}

BridgePublisher::~BridgePublisher() = default;

QString BridgePublisher::topic(const char* kind) const {
    return topicOf(m_broker, m_reader, kind);
}

// Sightings not yet taken by the broker, waiting or in flight. With 120 in the buffer, 20 of them
// in events, and 30 tag sightings in flight it gives 130.
qsizetype BridgePublisher::buffered() const {
    // Events take room in the bound but are no sightings.
    qsizetype sightings = m_buffer.sightings();
    for (const TagBatch& batch : m_buffer.batches()) {
        if (batch.event) {
            sightings -= batch.sightings();
        }
    }
    for (const auto& [id, batch] : m_inFlight) {
        if (!batch.event) {
            sightings += batch.sightings();
        }
    }
    return sightings;
}

void BridgePublisher::start() {
    m_stopped = false;
    if (m_spool) {
        // What an earlier run could not send goes first, as it was.
        std::vector<TagBatch> kept = m_spool->recover();
        for (const TagBatch& batch : kept) {
            // New batches have to be numbered after the recovered ones, as the spool and the
            // sorting go by order: with 17 the highest recovered, the next batch gets 18.
            m_nextOrder = std::max(m_nextOrder, batch.order);
        }
        m_buffer.restore(std::move(kept));
        m_spoolWrite.start();
    }
    m_dropReport.start();
    m_client.open();
}

void BridgePublisher::stop(const QByteArray& status, std::chrono::milliseconds limit) {
    // Set first, so that a connection loss reported during the close arms no retry and pump()
    // sends nothing more.
    m_stopped = true;
    m_retry.stop();
    m_dropReport.stop();
    if (m_client.isConnected()) {
        m_client.publish(topic("status"), status, m_broker.qos.status, true);
    }
    m_client.close(limit);
    // Flushed after the close, so that batches acknowledged while it was waiting are already
    // struck off.
    if (m_spool) {
        m_spoolWrite.stop();
        m_spool->flush();
    }
}

// Unlike stop(), publishes no last status and gives the close no time to wait.
void BridgePublisher::yield() {
    m_stopped = true;
    m_retry.stop();
    m_dropReport.stop();
    m_client.close(std::chrono::milliseconds(0));
}

void BridgePublisher::publishTags(TagBatch batch) {
    batch.order = ++m_nextOrder;
    // Before the push, which moves the batch away and may trim the buffer: the observer then
    // refers to orders the spool already knows.
    if (m_spool) {
        m_spool->added(batch, messageOf(batch));
    }
    m_buffer.push(std::move(batch));
    pump();
}

void BridgePublisher::setStatus(const QByteArray& status) {
    // Kept whether or not there is a connection; onConnected() publishes it again.
    m_status = status;
    m_client.publish(topic("status"), m_status, m_broker.qos.status, true);
}

// No copy is kept, so an answer is not repeated on the next connection.
void BridgePublisher::reply(const QByteArray& answer) {
    m_client.publish(topic("reply"), answer, m_broker.qos.reply, false);
}

void BridgePublisher::publishEpcis(const QByteArray& document) {
    std::optional<int> id;
    // With 8 documents waiting the ninth is not even offered. It counts as dropped, just like one
    // for which the client returns no id.
    if (m_epcisInFlight.size() < kMaxEpcisInFlight) {
        id = m_client.publish(topic("epcis"), document, m_broker.qos.tags, false);
    }
    if (!id) {
        ++m_epcisDropped;
        // One warning for each run of drops; the next accepted document ends the run.
        if (!m_epcisDropping) {
            m_epcisDropping = true;
            say(m_reader +
                    QStringLiteral(": EPCIS documents dropped while the broker does not take them "
                                   "(%1 waiting)")
                        .arg(m_epcisInFlight.size()),
                LogLevel::warning);
        }
        return;
    }
    m_epcisDropping = false;
    m_epcisInFlight.insert(*id);
}

void BridgePublisher::setInputs(const QByteArray& inputs) {
    m_inputs = inputs;
    m_client.publish(topic("io"), m_inputs, m_broker.qos.status, true);
}

void BridgePublisher::onConnected() {
    // Asked before the reset below, which would wipe the number of attempts; a first connection
    // that works at once is not called restored.
    if (m_backoff.attempts() > 0) {
        say(m_reader + QStringLiteral(": broker connection restored"));
    }
    m_backoff.reset();
    // The next loss is then told even if its reason is the same as before.
    m_lastReason.clear();
    m_client.subscribe(topic("cmd"), 1);
    if (!m_status.isEmpty()) {
        m_client.publish(topic("status"), m_status, m_broker.qos.status, true);
    }
    if (!m_inputs.isEmpty()) {
        m_client.publish(topic("io"), m_inputs, m_broker.qos.status, true);
    }
    // Ahead of pump(), so consumers hear of the gap before the batches that follow it.
    reportDropped();
    pump();
}

void BridgePublisher::onConnectionLost(const QString& reason) {
    // Whatever the broker did not acknowledge is sent again on the next connection.
    std::vector<TagBatch> unacknowledged;
    for (auto& [id, batch] : m_inFlight) {
        unacknowledged.push_back(std::move(batch));
    }
    m_inFlight.clear();
    // Documents are not kept for the next connection.
    m_epcisDropped += m_epcisInFlight.size();
    m_epcisInFlight.clear();
    // Message ids are no guide to age, as MQTT ids have 16 bits and start over: ids 65535 and 1
    // may hold orders 90 and 91, and going by id would send 91 first.
    std::sort(unacknowledged.begin(), unacknowledged.end(),
              [](const TagBatch& a, const TagBatch& b) { return a.order < b.order; });
    m_buffer.restore(std::move(unacknowledged));
    // Only after the restore, so that buffered() still counts those batches once stopped.
    if (m_stopped) {
        return;
    }
    const auto delay = m_backoff.next();
    // The same failure again and again is told once, not on every attempt.
    if (reason != m_lastReason) {
        say(m_reader + QStringLiteral(": ") + reason +
                QStringLiteral("; retrying, first in %1 s")
                    .arg(double(delay.count()) / 1000.0, 0, 'f', 1),
            LogLevel::error);
        m_lastReason = reason;
    }
    m_retry.start(delay);
}

void BridgePublisher::onPublished(int messageId) {
    if (m_epcisInFlight.erase(messageId) > 0) {
        return;
    }
    const auto sent = m_inFlight.find(messageId);
    // Status, inputs, replies and drop notices are published through the same client but kept in
    // neither list, so their ids end here.
    if (sent == m_inFlight.end()) {
        return;
    }
    if (sent->second.event) {
        ++m_eventsSent;
    } else {
        ++m_messagesSent;
        m_sightingsSent += quint64(sent->second.sightings());
    }
    if (m_spool) {
        // Before the erase, which destroys the batch the order is read from.
        m_spool->gone(sent->second.order);
    }
    m_inFlight.erase(sent);
    pump();
}

QByteArray BridgePublisher::messageOf(const TagBatch& batch) const {
    // Sequence numbers start again with each run, so a batch that carries a run id of its own has
    // to go out under that one.
    return tagMessage(m_reader, batch.runId.isEmpty() ? m_runId : batch.runId, batch);
}

void BridgePublisher::flushSpool() {
    m_spool->flush();
    // The file grows with each record added, so it is rewritten only once it is over its limit.
    if (m_spool->size() <= m_spool->maxBytes()) {
        return;
    }
    // Only what is still to be sent, oldest first.
    std::vector<const TagBatch*> sent;
    // What is in flight was taken from the front of the buffer, so it is older than what waits
    // there and is passed ahead of it. The pointers hold as long as m_inFlight is not changed.
    for (const auto& [id, batch] : m_inFlight) {
        sent.push_back(&batch);
    }
    std::sort(sent.begin(), sent.end(),
              [](const TagBatch* a, const TagBatch* b) { return a->order < b->order; });
    m_spool->compact(sent, m_buffer, [this](const TagBatch& batch) { return messageOf(batch); });
}

void BridgePublisher::reportDropped() {
    if (m_buffer.pendingDropped() == 0) {
        // Nothing dropped since the last notice: the next drop is a new case and gets its own
        // warning.
        m_dropping = false;
        return;
    }
    if (!m_dropping) {
        say(m_reader + QStringLiteral(": buffer full (%1 sightings); dropping the oldest")
                           .arg(m_buffer.limit()),
            LogLevel::warning);
        m_dropping = true;
    }
    if (!m_client.isConnected()) {
        // Counted on; told once the broker is back.
        return;
    }
    // Taken only with a connection at hand. If 300 are dropped while the broker is away, they stay
    // pending and go out as one notice from onConnected().
    const quint64 dropped = m_buffer.takeDropped();
    const nlohmann::ordered_json notice{{"reader", m_reader.toStdString()},
                                        {"runId", m_runId.toStdString()},
                                        {"time", bridgeTimeNow().toStdString()},
                                        {"dropped", dropped},
                                        {"droppedTotal", m_buffer.droppedTotal()}};
    m_client.publish(topic("dropped"), QByteArray::fromStdString(notice.dump()), m_broker.qos.tags,
                     false);
}

void BridgePublisher::pump() {
    if (m_stopped || !m_client.isConnected()) {
        return;
    }
    // The window counts messages, and the sightings in flight count against the buffer's bound
    // as well: a reader's huge rounds (a round that never ends is handed on in batches of a
    // couple of hundred thousand) would otherwise hold the window's worth of them in memory.
    qsizetype inFlight = 0;
    for (const auto& [id, sent] : m_inFlight) {
        inFlight += sent.sightings();
    }
    while (!m_buffer.isEmpty() && qsizetype(m_inFlight.size()) < m_broker.window) {
        const qsizetype next = m_buffer.batches().front().sightings();
        // With a limit of 100000, 60000 in flight and 50000 next, the batch waits for an
        // acknowledgement. With nothing in flight it goes out whatever its size, or a batch above
        // the limit would block the queue for good.
        if (!m_inFlight.empty() && inFlight + next > m_buffer.limit()) {
            return;
        }
        inFlight += next;
        TagBatch batch = m_buffer.takeFirst();
        const QByteArray payload = messageOf(batch);
        const std::optional<int> id = m_client.publish(topic(batch.event ? "events" : "tags"),
                                                       payload, m_broker.qos.tags, false);
        if (!id) {
            // Put back rather than lost; a later pump() tries it again.
            m_buffer.restore({std::move(batch)});
            return;
        }
        // Also at QoS 0: the window then bounds what waits in the connection's own queue.
        m_inFlight.emplace(*id, std::move(batch));
    }
}

}  // namespace tagbench::cli
