#include "device/comm/tcp_interface.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include <QDeadlineTimer>

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcorosignal.h>

#include "device/comm/comm_log.h"

namespace tagbench::device {

namespace {

constexpr qint64 kReadSlice = 64 * 1024;

void printLine(const QString& line) {
    std::fputs(line.toLocal8Bit().append('\n').constData(), stdout);
    std::fflush(stdout);
}

CommError socketError(const QString& message, const char* where) {
    return CommError{message, 0, QString::fromLatin1(where)};
}

}  // namespace

TcpInterface::TcpInterface(TcpSettings settings, QObject* parent)
    : CommInterface(parent), m_settings(std::move(settings)) {}

TcpInterface::~TcpInterface() {
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QCoro::Task<bool> TcpInterface::connect(ErrorCallback onError) {
    if (m_socket) {
        co_return true;
    }
    auto* socket = new QTcpSocket(this);
    socket->connectToHost(m_settings.host, static_cast<quint16>(m_settings.port));
    // Watches the state rather than only for "connected", so a refusal ends the wait at once.
    const QDeadlineTimer deadline(connectTimeoutMs);
    const QPointer<TcpInterface> self(this);
    while (socket->state() != QAbstractSocket::ConnectedState &&
           socket->state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
        const auto changed = co_await qCoro(socket, &QAbstractSocket::stateChanged,
                                            std::chrono::milliseconds(deadline.remainingTime()));
        if (!self) {
            co_return false;  // the transport (and its socket) went away while connecting
        }
        if (!changed) {
            break;
        }
    }
    const bool connected = socket->state() == QAbstractSocket::ConnectedState;
    if (!connected) {
        const QString reason = socket->state() == QAbstractSocket::UnconnectedState
                                   ? socket->errorString()
                                   : QStringLiteral("Connection timed out");
        socket->abort();
        socket->deleteLater();
        const QString message = QStringLiteral("Cannot connect to %1:%2: %3")
                                    .arg(m_settings.host)
                                    .arg(m_settings.port)
                                    .arg(reason);
        qCCritical(lcComm).noquote() << message;
        if (onError) {
            onError(socketError(message, "TcpInterface::connect"));
        }
        co_return false;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A reader streaming faster than this program handles its lines is read a slice at a time:
    // unbounded, one turn of the event loop would take all the kernel holds, and the other
    // readers, the timers and a command waiting for its answer would wait behind it.
    socket->setReadBufferSize(kReadSlice);
    m_socket = socket;
    ErrorCallback handler = m_onSocketException ? m_onSocketException : std::move(onError);
    if (!handler) {
        handler = [](const CommError& error) {
            qCWarning(lcComm).noquote() << "TCP socket error:" << error.message;
        };
    }
    watch(socket, std::move(handler));
    co_return true;
}

void TcpInterface::watch(QTcpSocket* socket, ErrorCallback handler) {
    QObject::connect(socket, &QIODevice::readyRead, this,
                     [this, socket] { emit bytesReceived(socket->readAll()); });

    // A socket ends once: the first of its error or its close is reported, the rest is silence.
    // The socket's signals are cut before the program closes it, so what arrives here came from
    // the network or the peer.
    auto ended = std::make_shared<bool>(false);
    auto report = [ended, handler](const QString& message) {
        if (*ended) {
            return;
        }
        *ended = true;
        qCWarning(lcComm).noquote() << "TCP connection ended:" << message;
        // The handler may close this transport; the socket itself is only deleted later.
        handler(socketError(message, "TcpInterface::watch"));
    };
    QObject::connect(socket, &QAbstractSocket::errorOccurred, this,
                     [socket, report](QAbstractSocket::SocketError error) {
                         report(error == QAbstractSocket::RemoteHostClosedError
                                    ? QStringLiteral("The peer closed the connection")
                                    : socket->errorString());
                     });
    // A reader that reboots closes its end; staying "connected" would turn every later command
    // into a silent time-out.
    QObject::connect(socket, &QAbstractSocket::disconnected, this,
                     [report] { report(QStringLiteral("The peer closed the connection")); });
}

bool TcpInterface::write(const QByteArray& bytes) {
    if (!m_socket) {
        return false;
    }
    if (m_socket->write(bytes) < 0) {
        printLine(QStringLiteral("Cannot write to TCP socket:"));
        printLine(m_socket->errorString());
        return false;
    }
    return true;
}

QCoro::Task<void> TcpInterface::disconnect() {
    QPointer<QTcpSocket> socket = m_socket;
    m_socket.clear();
    if (!socket) {
        co_return;
    }
    socket->disconnect(this);
    socket->disconnectFromHost();
    // Pending bytes are still sent; a peer that takes none of them does not hold us up.
    bool closed = !socket || socket->state() == QAbstractSocket::UnconnectedState;
    if (!closed) {
        closed = co_await qCoro(socket.data())
                     .waitForDisconnected(std::chrono::milliseconds(connectTimeoutMs));
    }
    if (!closed) {
        if (socket) {
            printLine(QStringLiteral("Cannot close TCP socket:"));
            printLine(socket->errorString());
            socket->abort();
        }
    }
    if (socket) {
        socket->deleteLater();
    }
}

}  // namespace tagbench::device
