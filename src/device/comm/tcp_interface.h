/*
 * Declares a CommInterface over one QTcpSocket, built from settings passed in at construction. The
 * socket pointer doubles as the connection state.
 */
#pragma once

#include <QPointer>
#include <QTcpSocket>

#include "device/comm/comm_interface.h"
#include "device/comm/tcp_settings.h"

namespace tagbench::device {

// A network reader over one TCP connection.
class TcpInterface final : public CommInterface {
    Q_OBJECT
public:
    static constexpr int connectTimeoutMs = 1000;

    explicit TcpInterface(TcpSettings settings, QObject* parent = nullptr);
    ~TcpInterface() override;

    QCoro::Task<bool> connect(ErrorCallback onError = {}) override;
    QCoro::Task<void> disconnect() override;
    bool write(const QByteArray& bytes) override;
    bool isConnected() const override { return !m_socket.isNull(); }
    // Takes effect at the next connect.
    void setOnSocketException(ErrorCallback callback) override {
        m_onSocketException = std::move(callback);
    }

    const TcpSettings& settings() const { return m_settings; }

private:
    void watch(QTcpSocket* socket, ErrorCallback handler);

    TcpSettings m_settings;
    // QPointer becomes null by itself when the socket object is destroyed, so isConnected() then
    // turns false; it tests that the object exists, not the socket's own state.
    QPointer<QTcpSocket> m_socket;
    ErrorCallback m_onSocketException;
};

}  // namespace tagbench::device
