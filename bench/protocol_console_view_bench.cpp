// The protocol console under a continuous inventory of 20,000 sightings a second: every line
// passes the line tap into the console's log (and, in the second run, into a trace file), and
// once per frame the console's table takes up the batch and is drawn. A frame's worth of lines
// (20,000 / 60) is fed as the link delivers it, in chunks of about 1.4 KB, through the command
// engine exactly as a reader receives it. Reported: the worst and the mean time of one frame's
// batch, which must stay within one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>

#include <qcoro/qcorotask.h>

#include "bench_support.h"
#include "reader/parser/parser.h"
#include "services/connection/reader_device_connector.h"
#include "services/console/protocol_console.h"
#include "services/service_registry.h"
#include "ui/console/protocol_console_model.h"
#include "ui/console/protocol_console_panel.h"

namespace {

using namespace tagbench;

constexpr int kSightingsPerSecond = 20'000;
constexpr int kFramesPerSecond = 60;
constexpr int kSeconds = 5;
constexpr double kFrameMs = 1000.0 / kFramesPerSecond;

// One frame's worth of reader output, cut as a TCP link delivers it.
QList<QByteArray> frameChunks(std::mt19937& random) {
    QByteArray stream;
    for (int i = 0; i < kSightingsPerSecond / kFramesPerSecond; ++i) {
        stream += bench::cinvLine(random, -40 - i % 30);
        if (i % 50 == 49) {
            stream += "+CINV: ROUND FINISHED, ANT=1>\r\n";
        }
    }
    return bench::chunked(stream, [] { return qsizetype{1400}; });
}

double g_worstMs[2] = {0, 0};
double g_meanMs[2] = {0, 0};

void streamIntoConsole(benchmark::State& state, bool tracing) {
    services::ServiceRegistry registry;
    ui::ProtocolConsolePanel panel(registry);
    panel.resize(900, 300);
    panel.show();
    services::ProtocolConsole& console = *registry.protocolConsoleProvider();
    QTemporaryDir folder;
    if (tracing && !console.startTrace(folder.filePath(QStringLiteral("trace.jsonl")))) {
        state.SkipWithError("cannot start the trace");
        return;
    }
    bench::FedTransport transport;
    transport.setLineTap(registry.connectionProvider()->lineTap());
    reader::ParserAt parser(&transport);
    int batches = 0;
    parser.registerEvent({QStringLiteral("+CINV"), [&batches](const QString& line) {
                              batches += line.contains(QLatin1String("ROUND FINISHED"));
                          }});
    QCoro::waitFor(parser.connect());
    std::mt19937 random(7);
    const QList<QByteArray> frame = frameChunks(random);

    double worst = 0;
    double total = 0;
    int frames = 0;
    for (auto _ : state) {
        for (int f = 0; f < kSeconds * kFramesPerSecond; ++f) {
            QElapsedTimer clock;
            clock.start();
            for (const QByteArray& chunk : frame) {
                transport.receive(chunk);
            }
            panel.model()->catchUp();
            panel.view()->viewport()->repaint();
            const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            total += ms;
            ++frames;
        }
    }
    console.stopTrace();
    if (batches == 0 || panel.model()->rowCount() == 0) {
        state.SkipWithError("the stream did not reach the console");
        return;
    }
    g_worstMs[tracing] = worst;
    g_meanMs[tracing] = total / frames;
    state.counters["worst frame ms"] = worst;
    state.counters["mean frame ms"] = total / frames;
    state.counters["lines/frame"] = static_cast<double>(kSightingsPerSecond) / kFramesPerSecond;
    if (worst > kFrameMs) {
        state.SkipWithError("a frame's batch took longer than a frame");
    }
}

void consoleOnly(benchmark::State& state) {
    streamIntoConsole(state, false);
}

void consoleAndTrace(benchmark::State& state) {
    streamIntoConsole(state, true);
}

BENCHMARK(consoleOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(consoleAndTrace)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "Console at 20,000 sightings/s, one frame's batch: worst %.2f ms, mean %.2f ms; with a "
        "trace file: worst %.2f ms, mean %.2f ms (a frame is %.1f ms)\n",
        g_worstMs[0], g_meanMs[0], g_worstMs[1], g_meanMs[1], kFrameMs);
    return 0;
}
