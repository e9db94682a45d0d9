#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>

#include <qcoro/qcorotask.h>

#include "device/comm/comm_error.h"
#include "device/line_tap.h"

namespace tagbench::device {

enum class ConnectionType { tcp = 0, serial = 1 };

using ErrorCallback = std::function<void(const CommError&)>;

// A byte transport to one reader. Bytes pass through unchanged in both directions; framing is the
// job of the users. The receive stream is the bytesReceived signal (chunks in arrival order).
class CommInterface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CommInterface() override = default;

    // True when the link is open (also when it already was); false after a failure that was
    // reported to onError.
    virtual QCoro::Task<bool> connect(ErrorCallback onError = {}) = 0;
    // Closes the link; never throws.
    virtual QCoro::Task<void> disconnect() = 0;
    // True when the bytes were handed to the link.
    virtual bool write(const QByteArray& bytes) = 0;
    virtual bool isConnected() const = 0;
    // TCP: receives errors of the open socket. The serial transport accepts and ignores it.
    virtual void setOnSocketException(ErrorCallback callback) = 0;

    // The lines its users send and receive over this link are shown to the tap, if any; the
    // transport itself stays a byte pipe.
    void setLineTap(LineTap* tap) { m_lineTap = tap; }
    LineTap* lineTap() const { return m_lineTap.data(); }

signals:
    void bytesReceived(const QByteArray& chunk);
    // A read failure of the receive stream (serial only).
    void receiveError(const tagbench::device::CommError& error);

private:
    QPointer<LineTap> m_lineTap;
};

}  // namespace tagbench::device
