#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <thread>

#include <libserialport.h>
#include <qcoro/qcorotask.h>

#include "device/comm/comm_error.h"

namespace tagbench::device {

// The receive side of an open serial port: a worker thread waits for input in 500 ms slices,
// reads what is waiting and hands each chunk to the event loop (chunkReceived runs there).
class SerialPortReader final : public QObject {
    Q_OBJECT
public:
    static constexpr unsigned waitSliceMs = 500;

    explicit SerialPortReader(QObject* parent = nullptr);
    // Stops and joins a running worker (blocking for at most one wait slice).
    ~SerialPortReader() override;

    // Starts the worker on an open port, which must stay open until the worker has stopped.
    // Returns the failed libserialport result, or SP_OK.
    sp_return start(sp_port* port);
    // Completes once the worker has ended; it notices the request within one wait slice.
    QCoro::Task<void> stop();

signals:
    void chunkReceived(const QByteArray& chunk);
    // The worker ends after reporting a failure: a port that fails to report or deliver its
    // input would otherwise fail again at once, forever.
    void readFailed(const tagbench::device::CommError& error);
    void finished();

private:
    void run(sp_port* port, sp_event_set* events);
    void join();

    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    // Event-loop view: true until the worker's end has been delivered.
    bool m_running = false;
};

}  // namespace tagbench::device
