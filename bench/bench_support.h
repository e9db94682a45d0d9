#pragma once

// What the benchmarks share: a transport they feed themselves, random hex texts, and reader output
// made up of random "+CINV" lines, cut into chunks as a link delivers them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <random>

#include "device/comm/comm_interface.h"

namespace tagbench::bench {

// Open once connected; accepts every write and receives whatever the benchmark hands it.
class FedTransport : public CommInterface {
public:
    QCoro::Task<bool> connect(ErrorCallback) override {
        m_open = true;
        co_return true;
    }
    QCoro::Task<void> disconnect() override {
        m_open = false;
        co_return;
    }
    bool write(const QByteArray& bytes) override { return m_open && !bytes.isEmpty(); }
    bool isConnected() const override { return m_open; }
    void setOnSocketException(ErrorCallback) override {}

    void receive(const QByteArray& chunk) { emit bytesReceived(chunk); }

private:
    bool m_open = false;
};

// One continuous-inventory line with a random 24-digit EPC and the given RSSI.
inline QByteArray cinvLine(std::mt19937& random, int rssi) {
    std::uniform_int_distribution<int> digit(0, 15);
    QByteArray line("+CINV: ");
    for (int d = 0; d < 24; ++d) {
        line += "0123456789ABCDEF"[digit(random)];
    }
    return line + "," + QByteArray::number(rssi) + "\r\n";
}

// `digits` random upper-case hex digits, as in an EPC or TID.
inline QString hexText(std::mt19937_64& random, int digits) {
    static const char* const hex = "0123456789ABCDEF";
    QString text(digits, u'0');
    for (int i = 0; i < digits; ++i) {
        text[i] = QLatin1Char(hex[random() % 16]);
    }
    return text;
}

// The stream cut into chunks whose sizes `nextSize` picks.
inline QList<QByteArray> chunked(const QByteArray& stream,
                                 const std::function<qsizetype()>& nextSize) {
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype size = nextSize();
        chunks.append(stream.mid(at, size));
        at += size;
    }
    return chunks;
}

}  // namespace tagbench::bench
