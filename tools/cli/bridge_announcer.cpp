/*
 * Keeps one retained message about this bridge up to date on the broker and watches the same topic
 * for another run. Opening the client leads to the connected handler, which publishes the birth
 * and subscribes; a lost connection arms a timer that opens the client again. Incoming messages go
 * to onMessage, which reports a foreign birth through takenOver. From then on the yielded flag
 * keeps stop from publishing over the other run's message.
 */
#include "bridge_announcer.h"

#include <QHostInfo>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include "bridge_message.h"
#include "rfid/bounded_json.h"

namespace tagbench::cli {

namespace {

constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kRetryLimit{30000};
constexpr double kJitter = 0.25;

// A birth message is a few hundred bytes; one far larger is not one.
constexpr rfid::JsonLimits kBirthLimits{64 * 1024, 4};

// Built from the configured client id without the run id, so all runs of one bridge share the
// topic; noticing a takeover depends on that. Prefix "site" and id "b1" give "site/_bridge/b1".
QString topicOf(const BridgeBroker& broker) {
    return broker.prefix + QStringLiteral("/_bridge/") + broker.endpoint.clientId;
}

// Works on a copy, so the configured id stays as it is for the topic and the messages. An MQTT
// broker drops the older of two connections with the same id; "b1" in run "r7" therefore connects
// as "b1-r7".
MqttEndpoint endpointFor(const BridgeBroker& broker, const QString& runId) {
    MqttEndpoint endpoint = broker.endpoint;
    endpoint.clientId += QLatin1Char('-') + runId;
    return endpoint;
}

}  // namespace

// The client's initializer calls offline, which reads the broker, the run id and the start time.
// Those members must stay declared before m_client. The run id parameter has been moved from by
// then, so the member is used instead.
BridgeAnnouncer::BridgeAnnouncer(const BridgeBroker& broker, QString runId, QStringList readers,
                                 QObject* parent)
    : QObject(parent),
      m_broker(broker),
      m_runId(std::move(runId)),
      m_readers(std::move(readers)),
      m_started(bridgeTimeNow()),
      m_client(endpointFor(broker, m_runId), MqttWill{topicOf(broker), offline("lost"), 1, true}),
      m_backoff(kFirstRetry, kRetryLimit, kJitter,
                [] { return QRandomGenerator::global()->generateDouble(); }) {
    // One loss leads to one attempt; a repeating timer would go on calling open after the
    // connection is back.
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, &m_client, &MqttClient::open);
    QObject::connect(&m_client, &MqttClient::connected, this, [this] {
        m_backoff.reset();
        // Published before subscribing: what comes back later from another run is newer.
        m_client.publish(topic(), birth(), 1, true);
        m_client.subscribe(topic(), 1);
    });
    QObject::connect(&m_client, &MqttClient::messageReceived, this, &BridgeAnnouncer::onMessage);
    // The readers' connections tell the operator about the broker; this one only comes back.
    QObject::connect(&m_client, &MqttClient::connectionLost, this,
                     [this] { m_retry.start(m_backoff.next()); });
}

QString BridgeAnnouncer::topic() const {
    return topicOf(m_broker);
}

void BridgeAnnouncer::start() {
    m_client.open();
}

void BridgeAnnouncer::stop(std::chrono::milliseconds limit) {
    // An "offline" sent now would replace the retained birth of the run that owns the topic.
    // Closing the connection is left to yield.
    if (m_yielded) {
        return;
    }
    // Stopped before the close, or a pending retry could open the client again afterwards.
    m_retry.stop();
    if (m_client.isConnected()) {
        m_client.publish(topic(), offline("stopped"), 1, true);
    }
    m_client.close(limit);
}

void BridgeAnnouncer::setReaders(QStringList readers) {
    // Stored before the birth is built from it. Later reconnects publish the same list, since the
    // connected handler calls birth afresh.
    m_readers = std::move(readers);
    m_client.publish(topic(), birth(), 1, true);
}

void BridgeAnnouncer::yield() {
    m_yielded = true;
    m_retry.stop();
    m_client.close();
}

void BridgeAnnouncer::onMessage(const QString& topic, const QByteArray& payload, bool retained) {
    // A retained copy is what the broker had stored before the subscription, so it says nothing
    // about a newer run. This run's own births can come back live and are told apart by their run
    // id below.
    if (m_yielded || retained || topic != this->topic()) {
        return;
    }
    nlohmann::json message;
    try {
        message = rfid::parseBoundedJson<nlohmann::json>(payload, kBirthLimits,
                                                         QStringLiteral("A birth message"));
    } catch (const rfid::InputLimitError&) {
        return;
    }
    // A missing field reads as an empty string: without a state the message is ignored, without a
    // run id it counts as another run's. An "offline" from another run is no takeover.
    if (message.is_object() && message.value("state", "") == "online" &&
        message.value("runId", "") != m_runId.toStdString()) {
        // Set before the signal, so that a slot calling stop already finds it.
        m_yielded = true;
        emit takenOver(payload);
    }
}

QByteArray BridgeAnnouncer::birth() const {
    // Made an array explicitly, so that a bridge without readers announces [] and not null.
    nlohmann::ordered_json readers = nlohmann::ordered_json::array();
    for (const QString& reader : m_readers) {
        readers.push_back(reader.toStdString());
    }
    const nlohmann::ordered_json message{{"bridge", m_broker.endpoint.clientId.toStdString()},
                                         {"state", "online"},
                                         {"host", QHostInfo::localHostName().toStdString()},
                                         {"version", TAGBENCH_VERSION},
                                         {"started", m_started.toStdString()},
                                         {"runId", m_runId.toStdString()},
                                         {"readers", readers}};
    return QByteArray::fromStdString(message.dump());
}

QByteArray BridgeAnnouncer::offline(const char* reason) const {
    nlohmann::ordered_json message{{"bridge", m_broker.endpoint.clientId.toStdString()},
                                   {"state", "offline"},
                                   {"reason", reason},
                                   {"runId", m_runId.toStdString()},
                                   {"started", m_started.toStdString()}};
    // Compares the characters, not the pointers. Only a clean stop carries a time: the will is
    // written when the object is built, long before the broker may send it, and cannot know when
    // the loss happens.
    if (std::string_view(reason) == "stopped") {
        message["time"] = bridgeTimeNow().toStdString();
    }
    return QByteArray::fromStdString(message.dump());
}

}  // namespace tagbench::cli
