/*
 * Bytes from each connection gather in a per-socket buffer until the headers and the announced
 * body are complete. The request then joins the record and takes one entry off the script. A
 * non-empty answer is written and the connection closed, while an empty one parks the socket until
 * answerHeld releases it. All of this runs from socket signals, so a test has to keep the event
 * loop turning and script an answer before its request completes.
 */
#pragma once

// A small HTTP/1.1 server on loopback standing in for an EPCIS capture endpoint: it records each
// request and answers it with the next scripted answer, or holds it unanswered.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>

namespace tagbench::test {

struct CaptureRequest {
    QByteArray method;
    QByteArray path;
    // Header names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

class CaptureServer : public QObject {
public:
    // An answer of an empty text holds the request: the connection stays open, silent.
    static QByteArray answer(int status, const QByteArray& reason, const QByteArray& type = {},
                             const QByteArray& body = {}, const QByteArray& extra = {}) {
        QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        if (!type.isEmpty()) {
            text += "Content-Type: " + type + "\r\n";
        }
        // Inserted verbatim, so each header line in extra must bring its own "\r\n".
        text += extra;
        text +=
            "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        return text + body;
    }

    CaptureServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, hence the loop
            // until none is left.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one; url() reads it back.
        m_server.listen(QHostAddress::LocalHost);
    }

    QString url(const QString& path = QStringLiteral("/capture")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    // Answers for the coming requests, in order; past the script every request gets a 202.
    void script(std::initializer_list<QByteArray> answers) {
        m_script.insert(m_script.end(), answers.begin(), answers.end());
    }

    // Answers the requests held so far.
    void answerHeld(const QByteArray& text) {
        // The list is emptied before sending, so no held request is answered twice.
        for (const QPointer<QTcpSocket>& socket : std::exchange(m_held, {})) {
            // Null once the client hung up and the socket was deleted.
            if (socket) {
                send(socket, text);
            }
        }
    }

    const QList<CaptureRequest>& requests() const { return m_requests; }

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        CaptureRequest request;
        // Splitting at '\n' leaves a '\r' on the lines; the trimmed() calls below drop it.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
            }
        }
        // Without the header the value is empty and converts to 0, so the request ends with its
        // headers.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        // The 4 covers the "\r\n\r\n" itself: with end = 100 and length = 20, the request is
        // complete at 124 bytes. Until then the buffer stays for the next readyRead.
        if (buffer.size() < end + 4 + length) {
            return;
        }
        request.body = buffer.mid(end + 4, length);
        // This ends the life of the buffer reference, so the body has to be copied out first.
        m_buffers.remove(socket);
        m_requests.append(request);
        QByteArray text = CaptureServer::answer(202, "Accepted");
        if (!m_script.empty()) {
            text = m_script.front();
            m_script.pop_front();
        }
        if (text.isEmpty()) {
            m_held.append(socket);
            return;
        }
        send(socket, text);
    }

    static void send(QTcpSocket* socket, const QByteArray& text) {
        socket->write(text);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    std::deque<QByteArray> m_script;
    QList<QPointer<QTcpSocket>> m_held;
    QList<CaptureRequest> m_requests;
};

}  // namespace tagbench::test
