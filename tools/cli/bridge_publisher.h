#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>

#include "bridge_config.h"
#include "mqtt_client.h"
#include "retry_backoff.h"
#include "sighting_buffer.h"

namespace tagbench::cli {

// The broker side of one bridged reader: its own MQTT connection (so that its last will marks
// exactly this reader offline), the bounded buffer of tag batches, the retained status and the
// command topic. Publishing never waits: what the broker cannot take yet stays in the buffer.
class BridgePublisher final : public QObject {
    Q_OBJECT
public:
    BridgePublisher(const BridgeBroker& broker, QString reader, QObject* parent = nullptr);
    ~BridgePublisher() override;

    void start();
    // Publishes the offline status and says goodbye to the broker.
    void stop();

    void publishTags(TagBatch batch);
    // Kept and published retained now and after every reconnect.
    void setStatus(const QByteArray& status);
    void reply(const QByteArray& answer);

    bool isConnected() const { return m_client.isConnected(); }
    qsizetype buffered() const { return m_buffer.sightings(); }
    quint64 droppedTotal() const { return m_buffer.droppedTotal(); }

    QString topic(const char* kind) const;

signals:
    void commandReceived(const QByteArray& payload);

private:
    void onConnected();
    void onConnectionLost(const QString& reason);
    void onPublished(int messageId);
    void pump();

    BridgeBroker m_broker;
    QString m_reader;
    MqttClient m_client;
    SightingBuffer m_buffer;
    // Handed to the connection, not yet acknowledged, by message id.
    std::map<int, TagBatch> m_inFlight;
    QByteArray m_status;
    RetryBackoff m_backoff;
    QTimer m_retry;
    bool m_stopped = false;
    QString m_lastReason;
};

}  // namespace tagbench::cli
