// Line throughput of the AT parser on a continuous inventory: "+CINV: " + 24-digit EPC + ",-61"
// lines arriving in chunks of random size, each handed to a registered event handler.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QList>
#include <random>

#include "reader/parser/parser.h"

namespace {

using namespace tagbench;

// Bytes come from the benchmark itself, emitted as the transport's receive stream.
class LoopTransport final : public CommInterface {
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

private:
    bool m_open = false;
};

QList<QByteArray> inventoryChunks(int lines, int maxChunk) {
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> digit(0, 15);
    QByteArray stream;
    for (int i = 0; i < lines; ++i) {
        stream += "+CINV: ";
        for (int d = 0; d < 24; ++d) {
            stream += "0123456789ABCDEF"[digit(random)];
        }
        stream += ",-61\r\n";
    }
    std::uniform_int_distribution<int> size(1, maxChunk);
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < stream.size();) {
        const int n = size(random);
        chunks.append(stream.mid(at, n));
        at += n;
    }
    return chunks;
}

void feedInventory(benchmark::State& state) {
    constexpr int lines = 100000;
    const QList<QByteArray> chunks = inventoryChunks(lines, static_cast<int>(state.range(0)));
    LoopTransport transport;
    ParserAt parser(&transport);
    qint64 seen = 0;
    qint64 characters = 0;
    parser.registerEvent({QStringLiteral("+CINV"), [&](const QString& line) {
                              ++seen;
                              characters += line.size();
                          }});
    bool connected = false;
    [&]() -> QCoro::Task<void> { connected = co_await parser.connect(); }();
    if (!connected) {
        state.SkipWithError("parser did not connect");
        return;
    }
    for (auto _ : state) {
        for (const QByteArray& chunk : chunks) {
            emit transport.bytesReceived(chunk);
        }
    }
    if (seen != lines * static_cast<qint64>(state.iterations())) {
        state.SkipWithError("lines were lost");
    }
    benchmark::DoNotOptimize(characters);
    state.counters["lines/s"] =
        benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
}

// Chunks of 1 to N bytes: 4096 as a network reader delivers them, 64 as a slow serial line.
BENCHMARK(feedInventory)->Arg(4096)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
