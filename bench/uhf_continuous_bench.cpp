// Throughput of a UHF continuous inventory, from the bytes of "+CINV" event lines to the
// published batch: line splitting, tag-line parsing, a row per sighting in the pending results
// and one batch per round end. Rounds of 1000 tags with RSSI, 24-digit EPCs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QList>
#include <random>

#include "bench_support.h"
#include "reader/settings/uhf_at_reader_settings.h"
#include "reader/uhf/uhf_reader_at.h"

namespace {

using namespace tagbench;

// Answers the start commands; everything else comes from the benchmark as received bytes.
class StartAnsweringTransport final : public bench::FedTransport {
public:
    bool write(const QByteArray& bytes) override {
        const QByteArray reply = bytes == "AT+INVS?\r" ? "+INVS: 0,1,0,0\r\nOK\r\n" : "OK\r\n";
        QMetaObject::invokeMethod(
            this, [this, reply] { receive(reply); }, Qt::QueuedConnection);
        return isConnected();
    }
};

class BenchReader final : public reader::UhfReaderAt {
public:
    using reader::UhfReaderAt::parser;
    using reader::UhfReaderAt::UhfReaderAt;
};

constexpr int kTagsPerRound = 1000;

// One round as the reader sends it, cut into chunks of at most `chunkSize` bytes.
QList<QByteArray> roundChunks(qsizetype chunkSize) {
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> rssi(30, 80);
    QByteArray stream;
    for (int i = 0; i < kTagsPerRound; ++i) {
        stream += bench::cinvLine(random, -rssi(random));
    }
    stream += "+CINV: <ROUND FINISHED, ANT=1>\r\n";
    return bench::chunked(stream, [=] { return chunkSize; });
}

struct RunningInventory {
    StartAnsweringTransport transport;
    BenchReader reader{&transport, std::make_unique<reader::UhfAtReaderSettings>()};
    qint64 published = 0;

    RunningInventory() {
        QCoro::waitFor(reader.connect());
        QCoro::waitFor(reader.startContinuousInventory());
        QObject::connect(
            &reader, &reader::Reader::batchReceived,
            [this](const reader::InventoryBatch& batch) { published += batch.size(); });
    }
};

// From received bytes: what a TCP or serial chunk goes through.
void continuousFromBytes(benchmark::State& state) {
    const QList<QByteArray> chunks = roundChunks(state.range(0));
    RunningInventory inventory;
    for (auto _ : state) {
        for (const QByteArray& chunk : chunks) {
            inventory.transport.receive(chunk);
        }
    }
    if (inventory.published != qint64(state.iterations()) * kTagsPerRound) {
        state.SkipWithError("not every sighting was published");
    }
    state.SetItemsProcessed(inventory.published);
}
BENCHMARK(continuousFromBytes)->Arg(1460)->Arg(64)->Unit(benchmark::kMillisecond);

// From split lines: the reader's own share of the path.
void continuousFromLines(benchmark::State& state) {
    QStringList lines;
    for (const QByteArray& line : roundChunks(1 << 20).constFirst().split('\n')) {
        if (!line.isEmpty()) {
            lines.append(QString::fromLatin1(line.chopped(1)));
        }
    }
    RunningInventory inventory;
    for (auto _ : state) {
        for (const QString& line : lines) {
            inventory.reader.parser().handleRxLine(line);
        }
    }
    if (inventory.published != qint64(state.iterations()) * kTagsPerRound) {
        state.SkipWithError("not every sighting was published");
    }
    state.SetItemsProcessed(inventory.published);
}
BENCHMARK(continuousFromLines)->Unit(benchmark::kMillisecond);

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
