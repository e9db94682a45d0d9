#pragma once

#include <QByteArray>
#include <QList>

#include "device/comm/comm_interface.h"

namespace tagbench::test {

// A scripted transport: records every write and lets a test inject received chunks.
class FakeTransport final : public device::CommInterface {
    Q_OBJECT
public:
    using device::CommInterface::CommInterface;

    QCoro::Task<bool> connect(device::ErrorCallback onError = {}) override;
    QCoro::Task<void> disconnect() override;
    bool write(const QByteArray& bytes) override;
    bool isConnected() const override { return m_connected; }
    void setOnSocketException(device::ErrorCallback callback) override {
        m_onSocketException = callback;
    }

    // Delivers bytes as if the reader had sent them, in one chunk.
    void inject(const QByteArray& chunk) { emit bytesReceived(chunk); }
    // Delivers bytes split into chunks of at most chunkSize bytes.
    void injectSplit(const QByteArray& bytes, int chunkSize);
    // Raises a socket error through the callback the transport was given.
    void raiseSocketError(const device::CommError& error);

    // Every write, in order.
    const QList<QByteArray>& writes() const { return m_writes; }
    QByteArray allWritten() const;
    void clearWrites() { m_writes.clear(); }

    void setConnectResult(bool result) { m_connectResult = result; }
    // What a failing connect reports to its error callback (a refused TCP connection unless set).
    void setConnectError(const device::CommError& error) { m_connectError = error; }
    // Makes disconnect throw, against the rule that closing never fails.
    void setDisconnectThrows(bool throws) { m_disconnectThrows = throws; }
    void setWriteResult(bool result) { m_writeResult = result; }
    // Makes write throw, as a transport whose link broke in an unexpected way.
    void setWriteThrows(bool throws) { m_writeThrows = throws; }
    int connectCalls() const { return m_connectCalls; }
    int disconnectCalls() const { return m_disconnectCalls; }
    // Every write asked for, also those refused on a closed link.
    int writeCalls() const { return m_writeCalls; }

signals:
    // Emitted after every write, so a test can answer a command as soon as it is sent.
    void written(const QByteArray& bytes);

private:
    bool m_connected = false;
    bool m_connectResult = true;
    bool m_writeResult = true;
    bool m_writeThrows = false;
    bool m_disconnectThrows = false;
    device::CommError m_connectError{QStringLiteral("Connection refused"), 111, {}};
    int m_connectCalls = 0;
    int m_disconnectCalls = 0;
    int m_writeCalls = 0;
    QList<QByteArray> m_writes;
    device::ErrorCallback m_onError;
    device::ErrorCallback m_onSocketException;
};

}  // namespace tagbench::test
