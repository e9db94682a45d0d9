/*
 * Outcomes are set beforehand through the setters, and calls are counted on entry, so failed ones
 * count too.
 */
#include "support/fake_transport.h"

#include <stdexcept>

namespace tagbench::test {

QCoro::Task<bool> FakeTransport::connect(device::ErrorCallback onError) {
    ++m_connectCalls;
    // Kept even when connecting fails; raiseSocketError falls back on it.
    m_onError = std::move(onError);
    if (!m_connectResult) {
        if (m_onError) {
            m_onError(m_connectError);
        }
        co_return false;
    }
    m_connected = true;
    co_return true;
}

QCoro::Task<void> FakeTransport::disconnect() {
    ++m_disconnectCalls;
    // Cleared before the throw, so the link reads as closed even when disconnect fails.
    m_connected = false;
    if (m_disconnectThrows) {
        throw std::runtime_error("the link did not close");
    }
    co_return;
}

bool FakeTransport::write(const QByteArray& bytes) {
    ++m_writeCalls;
    if (m_writeThrows) {
        throw std::runtime_error("link broke while writing");
    }
    if (!m_connected || !m_writeResult) {
        return false;
    }
    m_writes.append(bytes);
    // Recorded before the signal, so a directly connected slot already finds these bytes in
    // writes().
    emit written(bytes);
    return true;
}

void FakeTransport::injectSplit(const QByteArray& bytes, int chunkSize) {
    // chunkSize must be positive, or i never advances. Five bytes in chunks of 2 arrive as 2, 2
    // and 1.
    for (qsizetype i = 0; i < bytes.size(); i += chunkSize) {
        emit bytesReceived(bytes.mid(i, chunkSize));
    }
}

void FakeTransport::raiseSocketError(const device::CommError& error) {
    if (m_onSocketException) {
        m_onSocketException(error);
    } else if (m_onError) {
        m_onError(error);
    }
}

QByteArray FakeTransport::allWritten() const {
    QByteArray all;
    for (const auto& w : m_writes) {
        all += w;
    }
    return all;
}

}  // namespace tagbench::test
