#pragma once

#include <memory>

#include <libserialport.h>

#include "device/comm/comm_interface.h"
#include "device/comm/serial_port_reader.h"
#include "device/comm/serial_settings.h"

namespace tagbench::device {

// A reader on a serial port, driven through libserialport. The line format is fixed: 8 data
// bits, parity unchanged, 1 stop bit, no flow control, DTR on.
class SerialInterface final : public CommInterface {
    Q_OBJECT
public:
    static constexpr int settleMs = 1000;

    explicit SerialInterface(SerialSettings settings, QObject* parent = nullptr);
    ~SerialInterface() override;

    QCoro::Task<bool> connect(ErrorCallback onError = {}) override;
    // Takes at least one second: the port is given time to settle before it may be reopened.
    QCoro::Task<void> disconnect() override;
    // Blocks until the operating system has taken every byte.
    bool write(const QByteArray& bytes) override;
    bool isConnected() const override;
    void setOnSocketException(ErrorCallback) override {}

    const SerialSettings& settings() const { return m_settings; }

private:
    sp_return configure();
    void fail(sp_return result, const ErrorCallback& onError);
    void fail(const CommError& error, const ErrorCallback& onError);
    void makeReader();
    sp_return lookUpPort();
    void releasePort();

    SerialSettings m_settings;
    sp_port* m_port = nullptr;
    std::unique_ptr<SerialPortReader> m_reader;
};

}  // namespace tagbench::device
