#pragma once

#include <QByteArray>
#include <QObject>

namespace tagbench::sim {

// One client's byte pipe: a TCP connection or the open pseudo-terminal.
class Link : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void write(const QByteArray& bytes) = 0;
    // Bytes accepted by write() that have not reached the operating system yet.
    virtual qint64 pendingBytes() const = 0;
    // Ends the connection once pending bytes are out; closed() follows.
    virtual void close() = 0;

signals:
    void received(const QByteArray& bytes);
    void closed();
};

}  // namespace tagbench::sim
