#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <set>

#include "bridge_config.h"
#include "mqtt_client.h"
#include "retry_backoff.h"
#include "sighting_buffer.h"
#include "sighting_spool.h"

namespace tagbench::cli {

// The broker side of one bridged reader: its own MQTT connection (so that its last will marks
// exactly this reader offline), the bounded buffer of tag batches, the retained status and the
// command topic. Publishing never waits: what the broker cannot take yet stays in the buffer, and
// what the buffer cannot hold is dropped oldest first, counted and told on the dropped topic, also
// while the connection stays up (a broker that stalls without closing it).
class BridgePublisher final : public QObject {
    Q_OBJECT
public:
    BridgePublisher(const BridgeBroker& broker, QString reader, QString runId,
                    QObject* parent = nullptr);
    ~BridgePublisher() override;

    void start();
    // Publishes the last status (retained) and says goodbye to the broker, writing for at most
    // `limit`.
    void stop(const QByteArray& status, std::chrono::milliseconds limit);

    // Closes the connection without a status; nothing is published any more.
    void yield();

    // A tags batch, or an events message (batch.event), in the one order of the buffer.
    void publishTags(TagBatch batch);
    // Kept and published retained now and after every reconnect.
    void setStatus(const QByteArray& status);
    void reply(const QByteArray& answer);
    // An EPCIS document on the reader's epcis topic. Not kept while the broker is away, nor
    // beyond a few the broker has not taken yet: those are dropped and counted.
    void publishEpcis(const QByteArray& document);
    quint64 epcisDropped() const { return m_epcisDropped; }
    // The reader's inputs: kept and published retained now and after every reconnect, like the
    // status, so that a consumer that subscribes later learns the levels at once.
    void setInputs(const QByteArray& inputs);

    bool isConnected() const { return m_client.isConnected(); }
    // Sightings waiting in the buffer or sent and not yet acknowledged (events not counted).
    qsizetype buffered() const;
    qsizetype bufferLimit() const { return m_buffer.limit(); }
    quint64 droppedTotal() const { return m_buffer.droppedTotal(); }
    // Tag messages and their sightings the broker took (acknowledged at QoS 1, written at QoS 0).
    quint64 messagesSent() const { return m_messagesSent; }
    quint64 sightingsSent() const { return m_sightingsSent; }
    quint64 eventsSent() const { return m_eventsSent; }

    QString topic(const char* kind) const;

signals:
    void commandReceived(const QByteArray& payload);

private:
    void onConnected();
    void onConnectionLost(const QString& reason);
    void onPublished(int messageId);
    void pump();
    QByteArray messageOf(const TagBatch& batch) const;
    // Writes the spool's news and keeps it within its bound.
    void flushSpool();
    // Publishes the sightings dropped since the last notice, and warns once when dropping starts.
    void reportDropped();

    BridgeBroker m_broker;
    QString m_reader;
    QString m_runId;
    MqttClient m_client;
    SightingBuffer m_buffer;
    std::unique_ptr<SightingSpool> m_spool;
    QTimer m_spoolWrite;
    quint64 m_nextOrder = 0;
    // Handed to the connection, not yet acknowledged, by message id.
    std::map<int, TagBatch> m_inFlight;
    QByteArray m_status;
    QByteArray m_inputs;
    RetryBackoff m_backoff;
    QTimer m_retry;
    QTimer m_dropReport;
    bool m_dropping = false;
    quint64 m_messagesSent = 0;
    quint64 m_sightingsSent = 0;
    std::set<int> m_epcisInFlight;
    quint64 m_epcisDropped = 0;
    bool m_epcisDropping = false;
    quint64 m_eventsSent = 0;
    bool m_stopped = false;
    QString m_lastReason;
};

}  // namespace tagbench::cli
