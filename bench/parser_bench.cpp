// Line throughput of the AT parser on a continuous inventory: "+CINV: " + 24-digit EPC + ",-61"
// lines arriving in chunks of random size, each handed to a registered event handler.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QList>
#include <random>

#include "bench_support.h"
#include "reader/parser/parser.h"

namespace {

using namespace tagbench;

QList<QByteArray> inventoryChunks(int lines, int maxChunk) {
    std::mt19937 random(2024);
    QByteArray stream;
    for (int i = 0; i < lines; ++i) {
        stream += bench::cinvLine(random, -61);
    }
    std::uniform_int_distribution<int> size(1, maxChunk);
    return bench::chunked(stream, [&] { return size(random); });
}

void feedInventory(benchmark::State& state) {
    constexpr int lines = 100000;
    const QList<QByteArray> chunks = inventoryChunks(lines, static_cast<int>(state.range(0)));
    bench::FedTransport transport;
    reader::ParserAt parser(&transport);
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
            transport.receive(chunk);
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
    if (!bench::initialize(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
