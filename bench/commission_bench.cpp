// Commissioning against the simulator presenting one fresh tag per inventory: tags written per
// minute, and the time per tag spent in the inventory before it, in writing it (with the PC
// word when the EPC's length changes) and in reading it back; the rest is mostly the journal's
// rows, each synced to the disk. A series of 96-bit EPCs onto tags
// that hold 96, and of 198-bit ones onto tags with room for them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_support.h"
#include "services/commission/commission_notifier.h"
#include "services/commission/commission_series.h"
#include "services/connection/reader_device_connector.h"
#include "services/service_registry.h"

namespace {

using namespace tagbench;

constexpr int kSeries = 3;

void commission(benchmark::State& state, const char* scheme) {
    const int tags = bench::scaled(100);
    const int series = static_cast<int>(bench::iterations(kSeries));
    QProcess sim;
    const QString plan = QStringLiteral("1,").repeated(tags * series).chopped(1);
    const int port = bench::startSimulator(
        sim, {QStringLiteral("--model"), QStringLiteral("VXG2"), QStringLiteral("--tags"),
              QString::number(tags * series), QStringLiteral("--field-plan"), plan,
              QStringLiteral("--epc-memory"), QStringLiteral("256")});
    if (port == 0) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    services::ServiceRegistry registry;
    services::ReaderDeviceConnector& connector = *registry.connectionProvider();
    QCoro::waitFor(connector.setConnectionSettings(
        {device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), port, std::nullopt, 115200},
        false));
    QCoro::waitFor(connector.connect());
    if (!connector.reader()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    services::CommissionNotifier notifier(
        {[&connector] { return connector.reader(); }, {}, std::chrono::milliseconds(1)});
    QTemporaryDir journals;
    services::CommissionNotifier::Timings total;
    qint64 elapsedMs = 0;
    int first = 1;
    for (auto _ : state) {
        services::CommissionSeries plannedSeries = services::makeSeries(
            QStringLiteral("urn:epc:id:sgtin:0614141.812345.*"), std::nullopt,
            QString::fromLatin1(scheme), 1,
            services::serialRange(QStringLiteral("%1-%2").arg(first).arg(first + tags - 1)),
            QString(), false);
        plannedSeries.wait = std::chrono::seconds(10);
        const QString journal = journals.filePath(QStringLiteral("%1.csv").arg(first));
        first += tags;
        QElapsedTimer clock;
        clock.start();
        const bool complete = QCoro::waitFor(notifier.run(std::move(plannedSeries), journal));
        elapsedMs += clock.elapsed();
        if (!complete) {
            const std::string problem = notifier.status().toStdString();
            state.SkipWithError(problem.c_str());
            break;
        }
        const services::CommissionNotifier::Timings& timings = notifier.timings();
        total.inventoryMs += timings.inventoryMs;
        total.writeMs += timings.writeMs;
        total.verifyMs += timings.verifyMs;
        total.tags += timings.tags;
    }
    QCoro::waitFor(connector.disconnect());
    sim.kill();
    sim.waitForFinished();
    if (total.tags == 0) {
        return;
    }
    const double perTag = 1.0 / total.tags;
    state.counters["tags_per_minute"] = total.tags * 60000.0 / static_cast<double>(elapsedMs);
    state.counters["inventory_ms"] = static_cast<double>(total.inventoryMs) * perTag;
    state.counters["write_ms"] = static_cast<double>(total.writeMs) * perTag;
    state.counters["verify_ms"] = static_cast<double>(total.verifyMs) * perTag;
    // The journal's two synced rows per tag, and the series' own work.
    state.counters["rest_ms"] =
        static_cast<double>(elapsedMs - total.inventoryMs - total.writeMs - total.verifyMs) *
        perTag;
    state.SetItemsProcessed(total.tags);
}

BENCHMARK_CAPTURE(commission, sgtin96, "sgtin-96")
    ->Iterations(bench::iterations(kSeries))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commission, sgtin198, "sgtin-198")
    ->Iterations(bench::iterations(kSeries))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
