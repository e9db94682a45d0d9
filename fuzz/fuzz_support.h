#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/comm/comm_interface.h"

namespace tagbench::fuzz {

// The one application object every target needs for its event loop and timers.
void ensureApplication();

// Stops the run with a crash report: a property of the code under test does not hold.
#define FUZZ_REQUIRE(condition)                                                                   \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

// Reads the fuzzer's bytes front to back: small numbers that steer a run, then byte runs.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }
    std::uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }
    QByteArray bytes(std::size_t count);
    // Bytes up to the next separator (which is consumed) or the end.
    QByteArray until(char separator);
    QByteArray rest() { return bytes(m_size - m_pos); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// An open link that records what is written and lets the target hand in received chunks. A write
// can be answered at once through onWrite, as a real reader answers a command.
class FuzzTransport final : public device::CommInterface {
public:
    QCoro::Task<bool> connect(device::ErrorCallback) override;
    QCoro::Task<void> disconnect() override;
    bool write(const QByteArray& bytes) override;
    bool isConnected() const override { return m_connected; }
    void setOnSocketException(device::ErrorCallback) override {}

    void inject(const QByteArray& chunk) { emit bytesReceived(chunk); }

    std::function<void(const QByteArray&)> onWrite;
    bool failWrites = false;
    int writes = 0;

private:
    bool m_connected = false;
};

}  // namespace tagbench::fuzz
