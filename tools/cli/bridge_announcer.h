#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>

#include "bridge_config.h"
#include "mqtt_client.h"
#include "retry_backoff.h"

namespace tagbench::cli {

// The bridge itself on the broker: a retained birth message on <prefix>/_bridge/<client id> (host,
// version, start time, run id, readers), replaced by "offline" with the reason "stopped" on a
// clean stop, or "lost" by its last will when the bridge, its host or its network goes.
//
// It also notices another bridge with the same client id: its own connection carries the run id,
// so two bridges never knock each other's announcement off, and a birth published by another run
// after this one's means that run has taken the id over.
class BridgeAnnouncer final : public QObject {
    Q_OBJECT
public:
    BridgeAnnouncer(const BridgeBroker& broker, QString runId, QStringList readers,
                    QObject* parent = nullptr);

    void start();
    void stop(std::chrono::milliseconds limit);
    // Goes away without a word: the topic is the other bridge's now.
    void yield();
    // After a reload: the birth message names the readers again.
    void setReaders(QStringList readers);

    QString topic() const;

signals:
    // Told once, with the other run's birth message.
    void takenOver(const QByteArray& birth);

private:
    QByteArray birth() const;
    QByteArray offline(const char* reason) const;
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);

    BridgeBroker m_broker;
    QString m_runId;
    QStringList m_readers;
    QString m_started;
    MqttClient m_client;
    RetryBackoff m_backoff;
    QTimer m_retry;
    bool m_yielded = false;
};

}  // namespace tagbench::cli
