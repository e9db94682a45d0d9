#pragma once

// What the benchmarks share: a transport they feed themselves, random hex texts, reader output
// made up of random "+CINV" lines, cut into chunks as a link delivers them, and the short run.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "device/comm/comm_interface.h"

namespace tagbench::bench {

// A short run (TAGBENCH_BENCH_SHORT set) does every benchmark once on a fiftieth of its data, so
// the test suite sees that each one still builds and runs; its figures mean nothing.
inline bool shortRun() {
    static const bool isShort = !qEnvironmentVariableIsEmpty("TAGBENCH_BENCH_SHORT");
    return isShort;
}

// A data size: the full one, or a fiftieth of it in a short run.
inline int scaled(int full) {
    return shortRun() ? std::max(1, full / 50) : full;
}

// A fixed iteration count: the given one, or one in a short run.
inline benchmark::IterationCount iterations(benchmark::IterationCount full) {
    return shortRun() ? 1 : full;
}

// A minimum run time in seconds: the given one, or a hundredth of a second in a short run.
inline double minTime(double full) {
    return shortRun() ? 0.01 : full;
}

// Google Benchmark's start, with the short run's minimum time for benchmarks that set none.
// Returns false on an unknown argument.
inline bool initialize(int& argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    static char shortTime[] = "--benchmark_min_time=0.01";
    if (shortRun()) {
        arguments.insert(arguments.begin() + 1, shortTime);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}

// Starts the simulator (TAGBENCH_SIM, else the one the build made) on a free loopback port with
// the arguments; the port it listens on, or 0 when it did not come up.
inline int startSimulator(QProcess& sim, const QStringList& arguments) {
    QString program = qEnvironmentVariable("TAGBENCH_SIM");
#ifdef TAGBENCH_SIM_PATH
    if (program.isEmpty()) {
        program = QStringLiteral(TAGBENCH_SIM_PATH);
    }
#endif
    sim.start(program,
              arguments + QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    constexpr int kStartMs = 5000;
    if (!sim.waitForStarted(kStartMs) || !sim.waitForReadyRead(kStartMs)) {
        return 0;
    }
    static const QRegularExpression listening(QStringLiteral("^Listening on .*:(\\d+)$"));
    const QRegularExpressionMatch match =
        listening.match(QString::fromLatin1(sim.readLine().trimmed()));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Open once connected; accepts every write and receives whatever the benchmark hands it.
class FedTransport : public device::CommInterface {
public:
    QCoro::Task<bool> connect(device::ErrorCallback) override {
        m_open = true;
        co_return true;
    }
    QCoro::Task<void> disconnect() override {
        m_open = false;
        co_return;
    }
    bool write(const QByteArray& bytes) override { return m_open && !bytes.isEmpty(); }
    bool isConnected() const override { return m_open; }
    void setOnSocketException(device::ErrorCallback) override {}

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
