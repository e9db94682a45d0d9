#include "mqtt_client.h"

#include <netdb.h>
#include <poll.h>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <mosquitto.h>

namespace tagbench::cli {

namespace {

constexpr int kHousekeepingMs = 500;
// A read turn ends when the socket has nothing more; this only keeps a flooding broker from
// starving the readers on the same event loop.
constexpr int kMaxPacketsPerTurn = 256;

void initialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString errorText(int code) {
    if (code == MOSQ_ERR_ERRNO) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    if (code == MOSQ_ERR_EAI) {
        // The name look-up's own reason: libmosquitto leaves its code in errno.
        return QStringLiteral("cannot resolve the host: ") +
               QString::fromLocal8Bit(gai_strerror(errno));
    }
    if (code == MOSQ_ERR_KEEPALIVE) {
        return QStringLiteral("no answer within the keep-alive time");
    }
    QString text = QString::fromUtf8(mosquitto_strerror(code));
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

// libmosquitto takes null, not an empty path, to mean that no certificate or key is given.
const char* orNull(const QByteArray& text) {
    return text.isEmpty() ? nullptr : text.constData();
}

}  // namespace

MqttClient::MqttClient(MqttEndpoint endpoint, std::optional<MqttWill> will, QObject* parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_will(std::move(will)) {
    initialiseLibrary();
    m_misc.setInterval(kHousekeepingMs);
    QObject::connect(&m_misc, &QTimer::timeout, this, &MqttClient::housekeeping);
}

MqttClient::~MqttClient() {
    destroyClient();
}

void MqttClient::open() {
    destroyClient();
    m_open = true;
    m_client = mosquitto_new(utf8(m_endpoint.clientId).constData(), true, this);
    if (!m_client) {
        lose(where() + QStringLiteral("out of memory"));
        return;
    }
    m_lastLoggedError.clear();
    mosquitto_log_callback_set(m_client, &MqttClient::onLog);
    mosquitto_connect_callback_set(m_client, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(m_client, &MqttClient::onDisconnect);
    mosquitto_publish_callback_set(m_client, &MqttClient::onPublish);
    mosquitto_message_callback_set(m_client, &MqttClient::onMessage);
    // The owner keeps its own window of unacknowledged messages.
    mosquitto_max_inflight_messages_set(m_client, 0);

    int rc = MOSQ_ERR_SUCCESS;
    if (m_will) {
        const QByteArray topic = utf8(m_will->topic);
        rc = mosquitto_will_set(m_client, topic.constData(), int(m_will->payload.size()),
                                m_will->payload.constData(), m_will->qos, m_will->retain);
    }
    if (rc == MOSQ_ERR_SUCCESS && !m_endpoint.username.isEmpty()) {
        const QByteArray user = utf8(m_endpoint.username);
        rc = mosquitto_username_pw_set(
            m_client, user.constData(),
            m_endpoint.password ? m_endpoint.password->constData() : nullptr);
    }
    if (rc == MOSQ_ERR_SUCCESS && !m_endpoint.caFile.isEmpty()) {
        const QByteArray ca = utf8(m_endpoint.caFile);
        const QByteArray cert = utf8(m_endpoint.certFile);
        const QByteArray key = utf8(m_endpoint.keyFile);
        if (!m_tls) {
            m_tls = std::make_unique<MqttTls>();
        }
        m_tls->clear();
        rc = mosquitto_tls_set(m_client, ca.constData(), nullptr, orNull(cert), orNull(key),
                               nullptr);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        lose(where() + QStringLiteral("invalid settings: ") + failure(rc));
        return;
    }
    const QByteArray host = utf8(m_endpoint.host);
    rc = mosquitto_connect_async(m_client, host.constData(), m_endpoint.port,
                                 m_endpoint.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        // Told from the event loop, like every other outcome of an attempt.
        const QString reason = where() + QStringLiteral("cannot connect: ") + failure(rc);
        QTimer::singleShot(0, this, [this, reason] { lose(reason); });
        return;
    }
    if (m_tls) {
        m_tls->watch(m_client, m_endpoint.host);
    }
    watchSocket();
}

void MqttClient::close(std::chrono::milliseconds limit) {
    m_open = false;
    if (m_client && m_connected) {
        QElapsedTimer clock;
        clock.start();
        // The goodbye comes once the broker has acknowledged what it was sent: closing with its
        // acknowledgements unread makes the kernel reset the connection, and a broker that sees
        // the reset before the goodbye publishes the will as if the bridge had died.
        settle(limit.count(), clock);
        mosquitto_disconnect(m_client);
        settle(limit.count(), clock);
    }
    destroyClient();
}

void MqttClient::settle(qint64 limitMs, const QElapsedTimer& clock) {
    // Only on the way out: waits for the socket, but never beyond the limit.
    while (m_client && mosquitto_socket(m_client) >= 0 && !clock.hasExpired(limitMs)) {
        const bool writing = mosquitto_want_write(m_client);
        if (!writing && m_unacknowledged.empty()) {
            return;
        }
        pollfd socket{mosquitto_socket(m_client), short(POLLIN | (writing ? POLLOUT : 0)), 0};
        if (::poll(&socket, 1, int(std::max<qint64>(1, limitMs - clock.elapsed()))) <= 0) {
            return;
        }
        if ((socket.revents & POLLOUT) && mosquitto_loop_write(m_client, 1) != MOSQ_ERR_SUCCESS) {
            return;
        }
        if ((socket.revents & (POLLIN | POLLHUP | POLLERR)) &&
            mosquitto_loop_read(m_client, 1) != MOSQ_ERR_SUCCESS) {
            return;
        }
    }
}

void MqttClient::destroyLater() {
    // Called from inside libmosquitto: the client goes once that call has returned, unless a new
    // attempt has replaced it meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (!m_open) {
            destroyClient();
        }
    });
}

void MqttClient::destroyClient() {
    unwatchSocket();
    m_connected = false;
    m_unacknowledged.clear();
    if (m_client) {
        mosquitto_destroy(m_client);
        m_client = nullptr;
    }
}

std::optional<int> MqttClient::publish(const QString& topic, const QByteArray& payload, int qos,
                                       bool retain) {
    if (!m_client || !m_connected) {
        return std::nullopt;
    }
    int messageId = 0;
    const QByteArray name = utf8(topic);
    const int rc = mosquitto_publish(m_client, &messageId, name.constData(), int(payload.size()),
                                     payload.constData(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        return std::nullopt;
    }
    if (qos > 0) {
        m_unacknowledged.insert(messageId);
    }
    updateWriteInterest();
    return messageId;
}

// True means the request was accepted for sending, not that the broker granted it.
bool MqttClient::subscribe(const QString& topic, int qos) {
    if (!m_client || !m_connected) {
        return false;
    }
    const QByteArray name = utf8(topic);
    const bool ok = mosquitto_subscribe(m_client, nullptr, name.constData(), qos) == 0;
    updateWriteInterest();
    return ok;
}

void MqttClient::watchSocket() {
    unwatchSocket();
    // Negative when the client has no socket; there is then nothing to watch and the timer stays
    // off.
    const int socket = mosquitto_socket(m_client);
    if (socket < 0) {
        return;
    }
    m_readNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    m_writeNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated, this,
                     &MqttClient::readReady);
    QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, this,
                     &MqttClient::writeReady);
    // Writable once the connection is made: the CONNECT packet may still be waiting for that.
    m_writeNotifier->setEnabled(true);
    m_misc.start();
}

void MqttClient::unwatchSocket() {
    m_misc.stop();
    // A notifier may be the sender of the signal being handled: let the event loop delete it.
    if (m_readNotifier) {
        m_readNotifier->setEnabled(false);
        m_readNotifier.release()->deleteLater();
    }
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(false);
        m_writeNotifier.release()->deleteLater();
    }
}

void MqttClient::readReady() {
    for (int i = 0; m_client && i < kMaxPacketsPerTurn; ++i) {
        errno = 0;
        const int rc = mosquitto_loop_read(m_client, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            failed(rc);
            return;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        }
    }
    updateWriteInterest();
}

void MqttClient::writeReady() {
    if (!m_client) {
        return;
    }
    errno = 0;
    if (const int rc = mosquitto_loop_write(m_client, 1); rc != MOSQ_ERR_SUCCESS) {
        failed(rc);
        return;
    }
    updateWriteInterest();
}

void MqttClient::failed(int code) {
    // libmosquitto has closed the socket; it calls onDisconnect for a connection it had made, but
    // not for an attempt that failed on the way (a refused port, a TLS handshake), which must
    // still be told, or nobody would try again.
    if (m_open) {
        const QString prefix =
            m_connected ? QStringLiteral("connection lost: ") : QStringLiteral("cannot connect: ");
        lose(where() + prefix + failure(code));
        destroyLater();
    }
}

QString MqttClient::where() const {
    return QStringLiteral("Broker %1:%2: ").arg(m_endpoint.host).arg(m_endpoint.port);
}

QString MqttClient::failure(int code) const {
    if (m_tls && !m_tls->verifyError().isEmpty()) {
        return QStringLiteral("TLS: the broker's certificate did not verify: ") +
               m_tls->verifyError();
    }
    if (code == MOSQ_ERR_TLS && !m_lastLoggedError.isEmpty()) {
        return QStringLiteral("TLS: ") + m_lastLoggedError;
    }
    return errorText(code);
}

void MqttClient::onLog(mosquitto*, void* self, int level, const char* text) {
    if (level == MOSQ_LOG_ERR && text) {
        // "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed": the last
        // part says it.
        QString line = QString::fromUtf8(text);
        const qsizetype colon = line.lastIndexOf(QStringLiteral("::"));
        static_cast<MqttClient*>(self)->m_lastLoggedError = colon >= 0 ? line.mid(colon + 2) : line;
    }
}

void MqttClient::housekeeping() {
    if (!m_client) {
        return;
    }
    // Sends the keep-alive ping and notices a broker that stopped answering.
    if (const int rc = mosquitto_loop_misc(m_client); rc == MOSQ_ERR_KEEPALIVE) {
        failed(rc);
        return;
    }
    updateWriteInterest();
}

// A connected socket is nearly always writable, so a write notifier left on with nothing to send
// would fire without pause.
void MqttClient::updateWriteInterest() {
    if (m_client && m_writeNotifier) {
        m_writeNotifier->setEnabled(mosquitto_want_write(m_client));
    }
}

void MqttClient::lose(const QString& reason) {
    // Remembered before the flags change: the signal goes out last, when the object already shows
    // the connection as gone.
    const bool wasOpen = m_open;
    m_open = false;
    unwatchSocket();
    m_connected = false;
    if (wasOpen) {
        emit connectionLost(reason);
    }
}

void MqttClient::onConnect(mosquitto*, void* self, int code) {
    auto* client = static_cast<MqttClient*>(self);
    if (code != 0) {
        // The broker refused; its reason is the one to tell, not the closed socket that follows.
        // libmosquitto's text reads "Connection Refused: not authorised."
        QString why = QString::fromUtf8(mosquitto_connack_string(code));
        why.remove(QStringLiteral("Connection Refused: "));
        if (why.endsWith(QLatin1Char('.'))) {
            why.chop(1);
        }
        client->lose(client->where() + QStringLiteral("refused the connection: ") + why);
        client->destroyLater();
        return;
    }
    client->m_connected = true;
    emit client->connected();
}

void MqttClient::onDisconnect(mosquitto*, void* self, int code) {
    auto* client = static_cast<MqttClient*>(self);
    if (!client->m_open) {
        return;
    }
    const QString reason = code == MOSQ_ERR_SUCCESS
                               ? QStringLiteral("the broker closed the connection")
                               : client->failure(code);
    client->lose(client->where() +
                 (client->m_connected ? QStringLiteral("connection lost: ")
                                      : QStringLiteral("cannot connect: ")) +
                 reason);
    client->destroyLater();
}

void MqttClient::onPublish(mosquitto*, void* self, int messageId) {
    auto* client = static_cast<MqttClient*>(self);
    client->m_unacknowledged.erase(messageId);
    emit client->published(messageId);
}

void MqttClient::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    const QString topic = QString::fromUtf8(message->topic);
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    emit static_cast<MqttClient*>(self)->messageReceived(topic, payload, message->retain);
}

}  // namespace tagbench::cli
