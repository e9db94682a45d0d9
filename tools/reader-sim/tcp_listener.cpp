/*
 * Opens the listening socket from the options and gives each accepted connection a link and a
 * session. The options and the model are held by reference, so both must outlive the listener.
 */
#include "tcp_listener.h"

#include <QHostAddress>
#include <QTcpSocket>

#include "client_session.h"
#include "tcp_link.h"

namespace tagbench::sim {

TcpListener::TcpListener(const SimOptions& options, const ModelInfo& model, QObject* parent)
    : QObject(parent), m_options(options), m_model(model) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpListener::accept);
}

QString TcpListener::listen() {
    QHostAddress address;
    // QHostAddress parses numeric addresses and resolves no names, so this one name needs its own
    // case.
    if (m_options.tcpHost == QLatin1String("localhost")) {
        address = QHostAddress::LocalHost;
    } else if (!address.setAddress(m_options.tcpHost)) {
        return QStringLiteral("Invalid listen address: %1").arg(m_options.tcpHost);
    }
    if (!m_server.listen(address, m_options.tcpPort)) {
        return QStringLiteral("Cannot listen on %1:%2: %3")
            .arg(m_options.tcpHost)
            .arg(m_options.tcpPort)
            .arg(m_server.errorString());
    }
    return {};
}

QString TcpListener::host() const {
    const QHostAddress address = m_server.serverAddress();
    // Brackets keep the colons of an IPv6 address apart from a port written after it, as in [::1].
    return address.protocol() == QAbstractSocket::IPv6Protocol
               ? QStringLiteral("[%1]").arg(address.toString())
               : address.toString();
}

void TcpListener::accept() {
    // More than one connection can be waiting when the slot runs, so the queue is drained.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        new ClientSession(new TcpLink(socket), m_options, m_model, this);
    }
}

}  // namespace tagbench::sim
