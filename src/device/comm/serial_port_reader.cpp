/*
 * Runs a worker thread that waits for serial input, reads it and posts it to the event loop. stop
 * sets m_stopRequested and awaits finished; run posts chunks, a possible failure and lastly
 * finished through one queue, so they arrive in that order. m_stopRequested is shared between the
 * threads, while m_running changes only on the event loop.
 */
#include "device/comm/serial_port_reader.h"

#include <qcoro/qcorosignal.h>

#include "device/comm/serial_port_error.h"

namespace tagbench::device {

SerialPortReader::SerialPortReader(QObject* parent) : QObject(parent) {}

SerialPortReader::~SerialPortReader() {
    m_stopRequested = true;
    join();
}

sp_return SerialPortReader::start(sp_port* port) {
    sp_event_set* events = nullptr;
    sp_return result = sp_new_event_set(&events);
    if (result == SP_OK) {
        result = sp_add_port_events(events, port, SP_EVENT_RX_READY);
    }
    if (result != SP_OK) {
        sp_free_event_set(events);
        return result;
    }
    m_stopRequested = false;
    m_running = true;
    // From here the worker owns events and frees it after its loop; port remains the caller's.
    m_thread = std::thread([this, port, events] { run(port, events); });
    return SP_OK;
}

QCoro::Task<void> SerialPortReader::stop() {
    m_stopRequested = true;
    if (m_running) {
        // The worker always posts finished() as its last act, so it cannot be missed here.
        co_await qCoro(this, &SerialPortReader::finished);
    }
    join();
}

void SerialPortReader::join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SerialPortReader::run(sp_port* port, sp_event_set* events) {
    auto post = [this](auto deliver) {
        QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
    };
    auto fail = [&](sp_return result) {
        const CommError error = serialPortError(result, "SerialPortReader::run");
        post([this, error] { emit readFailed(error); });
    };

    while (!m_stopRequested) {
        // A wait that times out also returns SP_OK; waiting is then 0 and the loop checks
        // m_stopRequested again.
        sp_return result = sp_wait(events, waitSliceMs);
        if (result != SP_OK) {
            fail(result);
            break;
        }
        const int waiting = sp_input_waiting(port);
        if (waiting < 0) {
            fail(static_cast<sp_return>(waiting));
            break;
        }
        if (waiting == 0) {
            continue;
        }
        QByteArray chunk(waiting, Qt::Uninitialized);
        const int read = sp_nonblocking_read(port, chunk.data(), chunk.size());
        if (read < 0) {
            fail(static_cast<sp_return>(read));
            break;
        }
        // A read may return less than was announced: with 10 bytes waiting and 6 read, the chunk
        // shrinks to 6.
        chunk.truncate(read);
        if (!chunk.isEmpty()) {
            post([this, chunk] { emit chunkReceived(chunk); });
        }
    }
    sp_free_event_set(events);
    post([this] {
        m_running = false;
        emit finished();
    });
}

}  // namespace tagbench::device
