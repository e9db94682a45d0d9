#pragma once

// A real mosquitto broker on a free loopback port, and a subscriber that records what it
// publishes. Both are plain libmosquitto and mosquitto, independent of the bridge's own client,
// so a fault there cannot hide behind the same fault here. Used by tests and the benchmark.

#include <signal.h>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <mosquitto.h>

namespace tagbench::mqtttest {

inline quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class MosquittoBroker {
public:
    MosquittoBroker() = default;
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;
    ~MosquittoBroker() { stop(SIGKILL); }

    // Extra lines go into the listener's section (TLS, passwords). Keeps the port of an earlier
    // start, so clients find the broker again after a restart. Returns false when it does not
    // listen within a few seconds; error() says why.
    bool start(const QStringList& extra = {}) {
        if (m_port == 0) {
            m_port = freeLoopbackPort();
        }
        QFile config(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        config.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Tests run as root; the broker must keep reading and writing the test's own folder.
        QStringList lines{QStringLiteral("user root"),
                          QStringLiteral("per_listener_settings false"),
                          QStringLiteral("persistence true"),
                          QStringLiteral("persistence_location %1/").arg(m_dir.path()),
                          QStringLiteral("log_dest stderr"),
                          QStringLiteral("listener %1 127.0.0.1").arg(m_port)};
        if (!extra.join('\n').contains(QStringLiteral("allow_anonymous"))) {
            lines << QStringLiteral("allow_anonymous true");
        }
        lines << extra;
        config.write(lines.join('\n').toUtf8() + '\n');
        config.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config.fileName()});
        if (!m_process.waitForStarted(5000)) {
            m_error = m_process.errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            if (probe.waitForConnected(200)) {
                return true;
            }
            if (m_process.state() != QProcess::Running) {
                break;
            }
            QThread::msleep(20);
        }
        m_process.waitForFinished(500);
        m_error =
            QStringLiteral("mosquitto does not listen: ") + QString::fromUtf8(m_process.readAll());
        return false;
    }

    // SIGTERM lets the broker save its sessions and queued messages, as on a service stop.
    void stop(int signal = SIGTERM) {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(pid_t(m_process.processId()), signal);
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        m_log += m_process.readAll();
    }

    // A broker that stalls with its connections up: it reads, answers and acknowledges nothing.
    void pause() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }

    // Waits until the broker's log so far satisfies the predicate (or the limit passes).
    bool waitForLog(const std::function<bool(const QByteArray&)>& done,
                    std::chrono::milliseconds limit) {
        QElapsedTimer clock;
        clock.start();
        m_log += m_process.readAll();
        while (!done(m_log) && clock.elapsed() < limit.count() &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            m_log += m_process.readAll();
        }
        return done(m_log);
    }

    quint16 port() const { return m_port; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
    QByteArray m_log;
};

struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
    // Which of the subscriber's connections brought it (1 for the first): a broker restarted
    // in between is another connection.
    int connection = 0;
};

struct SubscriberOptions {
    std::string clientId = "tagbench-test-subscriber";
    // A persistent session keeps what the broker queued while this subscriber was away.
    bool cleanSession = true;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    std::string username;
    std::string password;
};

inline SubscriberOptions subscriberNamed(std::string clientId, bool cleanSession = true) {
    SubscriberOptions options;
    options.clientId = std::move(clientId);
    options.cleanSession = cleanSession;
    return options;
}

// Subscribes on connect (and on every reconnect) and records every message. libmosquitto's own
// thread does the network work; the test waits on a condition variable.
class MqttSubscriber {
public:
    explicit MqttSubscriber(SubscriberOptions options = {}) : m_options(std::move(options)) {
        mosquitto_lib_init();
        m_client = mosquitto_new(m_options.clientId.c_str(), m_options.cleanSession, this);
        mosquitto_reconnect_delay_set(m_client, 1, 1, false);
        mosquitto_connect_callback_set(m_client, [](mosquitto* client, void* self, int code) {
            auto* subscriber = static_cast<MqttSubscriber*>(self);
            if (code == 0) {
                {
                    const std::lock_guard lock(subscriber->m_mutex);
                    ++subscriber->m_connections;
                }
                mosquitto_subscribe(client, nullptr, subscriber->m_topic.c_str(), 1);
            }
        });
        mosquitto_subscribe_callback_set(m_client,
                                         [](mosquitto*, void* self, int, int, const int*) {
                                             auto* subscriber = static_cast<MqttSubscriber*>(self);
                                             const std::lock_guard lock(subscriber->m_mutex);
                                             ++subscriber->m_subscriptions;
                                             subscriber->m_changed.notify_all();
                                         });
        mosquitto_message_callback_set(
            m_client, [](mosquitto*, void* self, const mosquitto_message* message) {
                auto* subscriber = static_cast<MqttSubscriber*>(self);
                const std::lock_guard lock(subscriber->m_mutex);
                subscriber->m_messages.push_back(
                    ReceivedMessage{message->topic,
                                    std::string(static_cast<const char*>(message->payload),
                                                std::size_t(message->payloadlen)),
                                    message->retain, subscriber->m_connections});
                subscriber->m_changed.notify_all();
            });
    }
    MqttSubscriber(const MqttSubscriber&) = delete;
    MqttSubscriber& operator=(const MqttSubscriber&) = delete;
    ~MqttSubscriber() {
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, true);
        mosquitto_destroy(m_client);
    }

    // Connects and waits for the subscription to be acknowledged.
    bool subscribe(quint16 port, const std::string& topic) {
        m_topic = topic;
        if (!m_options.username.empty()) {
            mosquitto_username_pw_set(m_client, m_options.username.c_str(),
                                      m_options.password.c_str());
        }
        if (!m_options.caFile.empty()) {
            mosquitto_tls_set(m_client, m_options.caFile.c_str(), nullptr,
                              m_options.certFile.empty() ? nullptr : m_options.certFile.c_str(),
                              m_options.keyFile.empty() ? nullptr : m_options.keyFile.c_str(),
                              nullptr);
        }
        if (mosquitto_connect(m_client, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(m_client) != MOSQ_ERR_SUCCESS) {
            return false;
        }
        return waitUntil([this] { return m_subscriptions > 0; }, std::chrono::seconds(5));
    }

    // Sends from the subscriber's connection (commands to the bridge).
    bool publish(const std::string& topic, const std::string& payload) {
        return mosquitto_publish(m_client, nullptr, topic.c_str(), int(payload.size()),
                                 payload.data(), 1, false) == MOSQ_ERR_SUCCESS;
    }

    // Waits until the predicate over the messages so far holds; it runs under the lock.
    bool waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                 std::chrono::milliseconds limit) {
        return waitUntil([&] { return done(m_messages); }, limit);
    }

    std::vector<ReceivedMessage> messages() {
        const std::lock_guard lock(m_mutex);
        return m_messages;
    }

    std::vector<ReceivedMessage> on(const std::string& topic) {
        std::vector<ReceivedMessage> found;
        for (ReceivedMessage& message : messages()) {
            if (message.topic == topic) {
                found.push_back(std::move(message));
            }
        }
        return found;
    }

private:
    template <typename Predicate>
    bool waitUntil(Predicate done, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, done);
    }

    SubscriberOptions m_options;
    mosquitto* m_client = nullptr;
    std::string m_topic;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ReceivedMessage> m_messages;
    int m_subscriptions = 0;
    int m_connections = 0;
};

}  // namespace tagbench::mqtttest
