/*
 * Carries bytes over one connected TCP socket, passing arrivals on through the received signal and
 * dropping writes made once the socket has left the connected state.
 */
#include "tcp_link.h"

#include <QTcpSocket>

namespace tagbench::sim {

TcpLink::TcpLink(QTcpSocket* socket, QObject* parent) : Link(parent), m_socket(socket) {
    m_socket->setParent(this);
    // Small answers leave at once; split delivery depends on it.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { emit received(m_socket->readAll()); });
    // Queued, so whatever reacts to the close runs from the event loop and not inside the socket's
    // own signal.
    connect(m_socket, &QTcpSocket::disconnected, this, &Link::closed, Qt::QueuedConnection);
}

void TcpLink::write(const QByteArray& bytes) {
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write(bytes);
    }
}

qint64 TcpLink::pendingBytes() const {
    return m_socket->bytesToWrite();
}

void TcpLink::close() {
    m_socket->disconnectFromHost();
}

}  // namespace tagbench::sim
