#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <set>

#include "mqtt_tls.h"

struct mosquitto;
struct mosquitto_message;

class QElapsedTimer;
class QSocketNotifier;

namespace tagbench::cli {

// Where and how to reach the broker. The password is held only in memory: it comes from a file
// or an environment variable, never from the command line.
struct MqttEndpoint {
    QString host = QStringLiteral("127.0.0.1");
    int port = 1883;
    QString clientId;
    int keepAliveSeconds = 30;
    QString username;
    std::optional<QByteArray> password;
    // TLS is used when a CA file is given; certificate and key authenticate the client.
    QString caFile;
    QString certFile;
    QString keyFile;
};

// A message the broker publishes on the client's behalf when the client goes without saying
// goodbye.
struct MqttWill {
    QString topic;
    QByteArray payload;
    int qos = 1;
    bool retain = true;
};

// One connection to an MQTT broker through libmosquitto, driven by the Qt event loop: socket
// notifiers do the reading and writing, a timer the keep-alive. Nothing here blocks or spins
// a thread. A lost connection is not retried here; its owner decides when to call open() again,
// and every open() starts a fresh libmosquitto client, so no message of an earlier connection
// is resent behind the owner's back.
class MqttClient final : public QObject {
    Q_OBJECT
public:
    MqttClient(MqttEndpoint endpoint, std::optional<MqttWill> will, QObject* parent = nullptr);
    ~MqttClient() override;
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Starts connecting; connected() or connectionLost() follows, always from the event loop.
    void open();
    // Says goodbye to the broker, so the will is not published; what is queued is written for at
    // most `limit`.
    void close(std::chrono::milliseconds limit = std::chrono::milliseconds(500));
    bool isConnected() const { return m_connected; }

    // Message id, or nothing when the message could not be handed to the connection. A message is
    // done when published() names its id: at QoS 0 once written to the socket, at QoS 1 once the
    // broker acknowledged it.
    std::optional<int> publish(const QString& topic, const QByteArray& payload, int qos,
                               bool retain = false);
    bool subscribe(const QString& topic, int qos);

signals:
    void connected();
    // The connection is gone (or the attempt failed); the text says why in one line. Emitted from
    // inside libmosquitto: a slot must not call open() directly, only schedule it.
    void connectionLost(const QString& reason);
    void published(int messageId);
    // `retained`: the broker kept it from before the subscription.
    void messageReceived(const QString& topic, const QByteArray& payload, bool retained);

private:
    static void onConnect(mosquitto* client, void* self, int code);
    static void onDisconnect(mosquitto* client, void* self, int code);
    static void onPublish(mosquitto* client, void* self, int messageId);
    static void onMessage(mosquitto* client, void* self, const mosquitto_message* message);
    static void onLog(mosquitto* client, void* self, int level, const char* text);

    void watchSocket();
    void unwatchSocket();
    void readReady();
    void writeReady();
    void housekeeping();
    void updateWriteInterest();
    // Ends the connection on the client's side and tells the owner, once.
    void lose(const QString& reason);
    void destroyClient();
    // "Broker HOST:PORT: " before every reason, so that each line names the address.
    QString where() const;
    // Why an attempt or a connection failed: the certificate's verdict, else what libmosquitto
    // logged last, else the error code's text.
    QString failure(int code) const;
    void failed(int code);
    void settle(qint64 limitMs, const QElapsedTimer& clock);
    void destroyLater();

    MqttEndpoint m_endpoint;
    std::optional<MqttWill> m_will;
    mosquitto* m_client = nullptr;
    std::unique_ptr<MqttTls> m_tls;
    QString m_lastLoggedError;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QTimer m_misc;
    bool m_connected = false;
    bool m_open = false;
    // QoS 1 messages of this connection the broker has not acknowledged yet.
    std::set<int> m_unacknowledged;
};

}  // namespace tagbench::cli
