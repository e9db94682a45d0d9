/*
 * Opens, configures, reads, writes and closes one serial port through libserialport. Connecting
 * looks the port up, opens it, applies the line settings and then starts a reader object, whose
 * chunks and read errors are forwarded as this transport's own signals. The port structure is
 * shared with that reader, so the reader has to be stopped or destroyed before the port is closed
 * and freed. No flag records the connection: the port's handle is asked each time.
 */
#include "device/comm/serial_interface.h"

#include <QTimer>
#include <cstdio>
#include <functional>
#include <initializer_list>

#include <qcoro/qcorotimer.h>

#include "device/comm/comm_log.h"
#include "device/comm/serial_path.h"
#include "device/comm/serial_port_error.h"

namespace tagbench::device {

namespace {

// Flushed per line, so the text shows at once even when stdout is a pipe and fully buffered.
void printLine(const QString& line) {
    std::fputs(line.toLocal8Bit().append('\n').constData(), stdout);
    std::fflush(stdout);
}

// 0 when the port is not open (or was never looked up).
int portHandle(const sp_port* port) {
    int handle = 0;
    if (port == nullptr || sp_get_port_handle(port, &handle) != SP_OK) {
        return 0;
    }
    return handle;
}

}  // namespace

SerialInterface::SerialInterface(SerialSettings settings, QObject* parent)
    : CommInterface(parent), m_settings(std::move(settings)) {
    // Made here as well as in connect, because disconnect uses m_reader without a null check and
    // may come first.
    makeReader();
    lookUpPort();  // a missing port is reported by connect
}

SerialInterface::~SerialInterface() {
    m_reader.reset();  // joins the worker before its port goes away
    if (isConnected()) {
        sp_close(m_port);
    }
    releasePort();
}

void SerialInterface::makeReader() {
    // Assigning destroys the previous reader, and Qt drops its signal connections with it, so
    // chunks are not delivered twice after a reconnect.
    m_reader = std::make_unique<SerialPortReader>();
    QObject::connect(m_reader.get(), &SerialPortReader::chunkReceived, this,
                     &CommInterface::bytesReceived);
    QObject::connect(m_reader.get(), &SerialPortReader::readFailed, this,
                     &CommInterface::receiveError);
}

sp_return SerialInterface::lookUpPort() {
    // The library allocates a port structure for each lookup; freeing the old one first keeps
    // repeated connects from leaking.
    releasePort();
    const QByteArray name = m_settings.portName.toLocal8Bit();
    const sp_return result = sp_get_port_by_name(name.constData(), &m_port);
    if (result != SP_OK) {
        m_port = nullptr;
    }
    return result;
}

void SerialInterface::releasePort() {
    if (m_port != nullptr) {
        sp_free_port(m_port);
        m_port = nullptr;
    }
}

bool SerialInterface::isConnected() const {
    // Only a handle above 0 counts as open, so both the 0 for a missing port and a negative
    // descriptor read as closed.
    return portHandle(m_port) > 0;
}

void SerialInterface::fail(sp_return result, const ErrorCallback& onError) {
    fail(serialPortError(result, "SerialInterface::connect"), onError);
}

// Logs first, then calls the callback if one was given. It runs inside connect, before a port that
// was already opened is closed again.
void SerialInterface::fail(const CommError& error, const ErrorCallback& onError) {
    qCCritical(lcComm).noquote() << "Cannot open serial port" << m_settings.portName << "-"
                                 << error.message;
    if (onError) {
        onError(error);
    }
}

sp_return SerialInterface::configure() {
    sp_port_config* config = nullptr;
    sp_return result = sp_new_config(&config);
    if (result != SP_OK) {
        return result;
    }
    // DTR/DSR first, then none: the net effect keeps DTR driven on and ignores CTS and DSR.
    const std::initializer_list<std::function<sp_return()>> steps = {
        [&] { return sp_set_config_flowcontrol(config, SP_FLOWCONTROL_DTRDSR); },
        [&] { return sp_set_config_flowcontrol(config, SP_FLOWCONTROL_NONE); },
        [&] { return sp_set_config_stopbits(config, m_settings.stopBits); },
        [&] { return sp_set_config_parity(config, static_cast<sp_parity>(m_settings.parity)); },
        [&] { return sp_set_config_bits(config, m_settings.dataBits); },
        [&] { return sp_set_config_baudrate(config, m_settings.baudrate); },
        [&] { return sp_set_config(m_port, config); },
        [&] { return sp_flush(m_port, SP_BUF_BOTH); },
    };
    // Stops at the first failing step and keeps its code; the config is freed either way. The
    // settings only gather in config until sp_set_config applies them, and the flush then discards
    // bytes buffered earlier.
    for (const auto& step : steps) {
        result = step();
        if (result != SP_OK) {
            break;
        }
    }
    sp_free_config(config);
    return result;
}

QCoro::Task<bool> SerialInterface::connect(ErrorCallback onError) {
    if (isConnected()) {
        co_return true;
    }
    makeReader();
    // A typed path names the fault better than the library's lookup would.
    if (const std::optional<SerialPathFault> fault = serialPathFault(m_settings.portName)) {
        CommError error = serialPortError(SP_ERR_ARG, "SerialInterface::connect");
        error.message = fault->message;
        error.osErrorCode = fault->osErrorCode;
        error.badPath = true;
        fail(error, onError);
        co_return false;
    }
    sp_return result = lookUpPort();
    if (result != SP_OK) {
        CommError error = serialPortError(result, "SerialInterface::connect");
        if (result == SP_ERR_ARG) {
            error.message = QStringLiteral("No serial port named %1").arg(m_settings.portName);
        }
        fail(error, onError);
        co_return false;
    }
    result = sp_open(m_port, SP_MODE_READ_WRITE);
    if (result != SP_OK) {
        fail(result, onError);
        releasePort();
        co_return false;
    }
    result = configure();
    if (result == SP_OK) {
        result = m_reader->start(m_port);
    }
    // Shared by a failed configuration and a failed reader start: the port is open in both cases,
    // so it must be closed as well as freed.
    if (result != SP_OK) {
        fail(result, onError);
        sp_close(m_port);
        releasePort();
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> SerialInterface::disconnect() {
    // The reader must have finished with the port before it is closed. This object has to stay
    // alive across the wait, as its members are used afterwards.
    co_await m_reader->stop();
    if (isConnected()) {
        const sp_return result = sp_close(m_port);
        if (result != SP_OK) {
            printLine(QStringLiteral("Cannot close Serial Port:"));
            printLine(serialPortError(result, "SerialInterface::disconnect").message);
        }
    }
    // Freed even if closing failed, so isConnected is false from here on. The pause below also
    // runs when no port was open.
    releasePort();
    // Precise: a coarse timer may fire up to 5 % early, and the port needs the full second.
    QTimer settle;
    settle.setTimerType(Qt::PreciseTimer);
    settle.setSingleShot(true);
    settle.start(settleMs);
    co_await qCoro(settle).waitForTimeout();
}

bool SerialInterface::write(const QByteArray& bytes) {
    if (!isConnected()) {
        return false;
    }
    // A timeout of 0 means wait without limit. The result is the byte count or a negative error
    // code, so writing an empty array gives 0 and returns false.
    const int written = sp_blocking_write(m_port, bytes.constData(), bytes.size(), 0);
    if (written < 0) {
        printLine(QStringLiteral("Cannot write to Serial Port:"));
        printLine(
            serialPortError(static_cast<sp_return>(written), "SerialInterface::write").message);
        printLine(lastSerialPortErrorText());
        return false;
    }
    return written > 0;
}

}  // namespace tagbench::device
