/*
 * Feeds one reader's tag batches, status and command replies to an MQTT broker and rides out lost
 * connections. Batches go through m_buffer, and pump() moves them from there to the client,
 * keeping those that need an acknowledgement in m_inFlight until onPublished() erases them. When
 * the connection drops, onConnectionLost() puts the unacknowledged batches back into the buffer
 * and arms the retry timer, whose timeout opens the client again. onConnected() then subscribes,
 * repeats the status and resumes pumping, until stop() ends the cycle.
 */
#include "bridge_publisher.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace tagbench::cli {

namespace {

constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kRetryLimit{30000};
constexpr double kJitter = 0.25;

// An MQTT broker drops an existing connection when another client arrives with the same id, so
// each reader needs its own: "bridge" and reader "gate1" give "bridge-gate1".
MqttEndpoint endpointFor(const BridgeBroker& broker, const QString& reader) {
    MqttEndpoint endpoint = broker.endpoint;
    endpoint.clientId += QLatin1Char('-') + reader;
    return endpoint;
}

// A free function because the constructor needs the will's topic before m_client exists. Prefix
// "tagbench", reader "gate1" and kind "tags" give "tagbench/gate1/tags".
QString topicOf(const BridgeBroker& broker, const QString& reader, const char* kind) {
    return broker.prefix + QLatin1Char('/') + reader + QLatin1Char('/') + QLatin1String(kind);
}

void say(const QString& line) {
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    std::fflush(stderr);
}

}  // namespace

// The initialisers read m_reader, not the parameter, which has been moved from by then. This
// relies on m_reader being declared before m_client in the class.
BridgePublisher::BridgePublisher(const BridgeBroker& broker, QString reader, QObject* parent)
    : QObject(parent),
      m_broker(broker),
      m_reader(std::move(reader)),
      m_client(endpointFor(broker, m_reader),
               MqttWill{topicOf(broker, m_reader, "status"), QByteArrayLiteral("offline"),
                        broker.qos.status, true}),
      m_buffer(broker.bufferLimit),
      m_backoff(kFirstRetry, kRetryLimit, kJitter,
                [] { return QRandomGenerator::global()->generateDouble(); }) {
    // Each lost connection arms one attempt; a further attempt needs another onConnectionLost().
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, &m_client, &MqttClient::open);
    QObject::connect(&m_client, &MqttClient::connected, this, &BridgePublisher::onConnected);
    QObject::connect(&m_client, &MqttClient::connectionLost, this,
                     &BridgePublisher::onConnectionLost);
    QObject::connect(&m_client, &MqttClient::published, this, &BridgePublisher::onPublished);
    QObject::connect(&m_client, &MqttClient::messageReceived, this,
                     [this](const QString& topic, const QByteArray& payload) {
                         if (topic == this->topic("cmd")) {
                             emit commandReceived(payload);
                         }
                     });
}

BridgePublisher::~BridgePublisher() = default;

QString BridgePublisher::topic(const char* kind) const {
    return topicOf(m_broker, m_reader, kind);
}

void BridgePublisher::start() {
    m_stopped = false;
    m_client.open();
}

// m_stopped is set before the client closes, so a connectionLost raised by the close does not arm
// the timer again. The offline status is published explicitly because a broker discards the last
// will on a regular MQTT disconnect. m_status keeps its value, so a later start() publishes it
// again.
void BridgePublisher::stop() {
    m_stopped = true;
    m_retry.stop();
    if (m_client.isConnected()) {
        m_client.publish(topic("status"), QByteArrayLiteral("offline"), m_broker.qos.status, true);
    }
    m_client.close();
}

void BridgePublisher::publishTags(TagBatch batch) {
    m_buffer.push(std::move(batch));
    pump();
}

// The result of the publish is not needed: if there is no connection now, onConnected() sends the
// stored status.
void BridgePublisher::setStatus(const QByteArray& status) {
    m_status = status;
    m_client.publish(topic("status"), m_status, m_broker.qos.status, true);
}

void BridgePublisher::reply(const QByteArray& answer) {
    m_client.publish(topic("reply"), answer, m_broker.qos.reply, false);
}

void BridgePublisher::onConnected() {
    if (m_backoff.attempts() > 0) {
        say(m_reader + QStringLiteral(": broker connection restored"));
    }
    m_backoff.reset();
    m_lastReason.clear();
    m_client.subscribe(topic("cmd"), 1);
    // Replaces the retained "offline" that the last will may have left on the status topic. Before
    // the first setStatus() there is nothing to send.
    if (!m_status.isEmpty()) {
        m_client.publish(topic("status"), m_status, m_broker.qos.status, true);
    }
    if (const quint64 dropped = m_buffer.takeDropped(); dropped > 0) {
        // Goes out before pump(), so subscribers hear of the gap ahead of the batches that follow
        // it. Its id is not put into m_inFlight, so it is not repeated after a loss.
        const nlohmann::ordered_json notice{
            {"reader", m_reader.toStdString()},
            {"time", QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString()},
            {"dropped", dropped},
            {"droppedTotal", m_buffer.droppedTotal()}};
        m_client.publish(topic("dropped"), QByteArray::fromStdString(notice.dump()),
                         m_broker.qos.tags, false);
    }
    pump();
}

void BridgePublisher::onConnectionLost(const QString& reason) {
    // Whatever the broker did not acknowledge is sent again on the next connection.
    std::vector<TagBatch> unacknowledged;
    for (auto& [id, batch] : m_inFlight) {
        unacknowledged.push_back(std::move(batch));
    }
    m_inFlight.clear();
    // The map yields batches by message id, which need not be the order they were taken in;
    // sorting by sequence restores that order.
    std::sort(unacknowledged.begin(), unacknowledged.end(),
              [](const TagBatch& a, const TagBatch& b) { return a.sequence < b.sequence; });
    m_buffer.restore(std::move(unacknowledged));
    if (m_stopped) {
        return;
    }
    // Taken on every loss, even when nothing is printed, so the backoff advances with each
    // failure.
    const auto delay = m_backoff.next();
    // The same failure again and again is told once, not on every attempt.
    if (reason != m_lastReason) {
        say(m_reader + QStringLiteral(": ") + reason +
            QStringLiteral("; retrying, first in %1 s")
                .arg(double(delay.count()) / 1000.0, 0, 'f', 1));
        m_lastReason = reason;
    }
    m_retry.start(delay);
}

void BridgePublisher::onPublished(int messageId) {
    // Status, reply and notice messages are acknowledged here too. Their ids are not in the map,
    // so erase returns 0 and nothing is pumped.
    if (m_inFlight.erase(messageId) > 0) {
        pump();
    }
}

// Sends until the buffer is empty or the window is full. With a window of 64 and 64 batches in
// flight the loop stops, and each acknowledgement then makes room for one more.
void BridgePublisher::pump() {
    if (!m_client.isConnected()) {
        return;
    }
    while (!m_buffer.isEmpty() && qsizetype(m_inFlight.size()) < m_broker.window) {
        TagBatch batch = m_buffer.takeFirst();
        const QByteArray payload = tagMessage(m_reader, batch);
        const std::optional<int> id =
            m_client.publish(topic("tags"), payload, m_broker.qos.tags, false);
        if (!id) {
            // The batch was only read to build the payload, so it can go back whole for a later
            // pump().
            m_buffer.restore({std::move(batch)});
            return;
        }
        // Quality of service 0 brings no acknowledgement, so such a batch would occupy the window
        // forever; it is therefore let go at once.
        if (m_broker.qos.tags > 0) {
            m_inFlight.emplace(*id, std::move(batch));
        }
    }
}

}  // namespace tagbench::cli
