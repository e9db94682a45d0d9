#pragma once

#include "link.h"

class QTcpSocket;

namespace tagbench::sim {

class TcpLink final : public Link {
    Q_OBJECT
public:
    // Takes ownership of the connected socket.
    explicit TcpLink(QTcpSocket* socket, QObject* parent = nullptr);

    void write(const QByteArray& bytes) override;
    qint64 pendingBytes() const override;
    void close() override;

private:
    QTcpSocket* m_socket;
};

}  // namespace tagbench::sim
