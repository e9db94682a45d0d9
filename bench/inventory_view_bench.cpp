// The tag table under load: 100,000 sightings of 20,000 distinct UHF tags merged into the tag list
// as the inventory service does and handed to the table after every batch (no frame coalescing, so
// this is the worst case; the column proportions are worked out every 50 batches), once plain and
// once sorted by "Count" with a filter set; then filtering and sorting a table of 50,000 rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

#include "bench_support.h"
#include "rfid/table_header_element.h"
#include "rfid/uhf_inventory_result.h"
#include "services/inventory/inventory_list.h"
#include "ui/inventory/inventory_filter_proxy.h"
#include "ui/inventory/inventory_table.h"
#include "ui/inventory/inventory_table_model.h"

namespace {

using namespace tagbench;

const int kSightings = bench::scaled(100'000);
const int kDistinctTags = bench::scaled(20'000);
constexpr int kBatchSize = 50;
const int kLargeTable = bench::scaled(50'000);
constexpr int kBatchesPerLayout = 50;

QList<rfid::UhfTag> makeTags(int count, std::mt19937_64& random) {
    QList<rfid::UhfTag> tags;
    tags.reserve(count);
    for (int i = 0; i < count; ++i) {
        tags.append(
            rfid::UhfTag{bench::hexText(random, 24), bench::hexText(random, 24), -40 - i % 30});
    }
    return tags;
}

// One new row object per sighting, as the readers hand them over; every tag is seen at least once.
QList<QList<rfid::InventoryResultPtr>> sightingStream() {
    std::mt19937_64 random(2024);
    const QList<rfid::UhfTag> tags = makeTags(kDistinctTags, random);
    std::uniform_int_distribution<int> pick(0, kDistinctTags - 1);
    QDateTime now = QDateTime::currentDateTime();
    QList<QList<rfid::InventoryResultPtr>> batches;
    for (int done = 0; done < kSightings; done += kBatchSize) {
        QList<rfid::InventoryResultPtr> batch;
        batch.reserve(kBatchSize);
        for (int i = 0; i < kBatchSize; ++i) {
            const int which = done < kDistinctTags ? done + i : pick(random);
            batch.append(
                std::make_shared<rfid::UhfInventoryResult>(tags[which], 1 + which % 4, now));
        }
        // A batch a millisecond: the timestamp texts change every second.
        now = now.addMSecs(1);
        batches.append(batch);
    }
    return batches;
}

const QList<QList<rfid::InventoryResultPtr>>& stream() {
    static const QList<QList<rfid::InventoryResultPtr>> batches = sightingStream();
    return batches;
}

const QList<rfid::TableHeaderElementPtr>& columns() {
    static const QList<rfid::TableHeaderElementPtr> all = [] {
        QList<rfid::TableHeaderElementPtr> list;
        for (const QString& name : rfid::UhfInventoryResult::getTableHeaders(true, true, true)) {
            list.append(
                std::make_shared<const rfid::TableHeaderElement>(rfid::TableHeaderElement{name}));
        }
        return list;
    }();
    return all;
}

QStringList columnNames() {
    return rfid::UhfInventoryResult::getTableHeaders(true, true, true);
}

std::unique_ptr<ui::InventoryTable> makeTable() {
    auto table = std::make_unique<ui::InventoryTable>();
    table->resize(900, 600);
    table->setColumns(columns(), columnNames());
    table->show();
    return table;
}

double g_plainRate = 0;
double g_sortedRate = 0;

// Every batch: merge, hand the rows to the table, work out the column proportions.
void streamIntoTable(benchmark::State& state, bool sortedAndFiltered, double& rate) {
    const auto& batches = stream();
    double seconds = 0;
    qint64 fed = 0;
    for (auto _ : state) {
        auto table = makeTable();
        if (sortedAndFiltered) {
            // "Count" descending, and a filter that keeps about one row in five.
            const int count = static_cast<int>(columnNames().indexOf("Count"));
            table->proxy()->sortBy(count, false);
            table->setFilterText("ab");
        }
        services::InventoryList list;
        const auto start = std::chrono::steady_clock::now();
        int fedBatches = 0;
        for (const auto& batch : batches) {
            list.merge(batch);
            table->setRows(list.rows());
            // The table lays out the column proportions of streamed rows at most five times a
            // second; here once per 2,500 sightings.
            if (++fedBatches % kBatchesPerLayout == 0) {
                benchmark::DoNotOptimize(table->proxy()->keptColumnWidths());
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fed += kSightings;
        if (table->tableModel()->rowCount() != kDistinctTags) {
            state.SkipWithError("the table does not hold one row per tag");
            return;
        }
    }
    rate = fed / seconds;
    state.counters["sightings/s"] = rate;
}

void streamPlain(benchmark::State& state) {
    streamIntoTable(state, false, g_plainRate);
}

void streamSortedFiltered(benchmark::State& state) {
    streamIntoTable(state, true, g_sortedRate);
}

struct LargeTable {
    std::unique_ptr<ui::InventoryTable> table = makeTable();
    services::InventoryList list;

    explicit LargeTable(int size = kLargeTable) {
        std::mt19937_64 random(99);
        const QList<rfid::UhfTag> tags = makeTags(size, random);
        QList<rfid::InventoryResultPtr> rows;
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < size; ++i) {
            rows.append(std::make_shared<rfid::UhfInventoryResult>(
                tags[i], 1 + i % 4, now.addSecs(i % 600), 1 + i % 97));
        }
        list.merge(rows);
        table->setRows(list.rows());
    }
};

// Typing a filter into a table of 50,000 rows: the first letters and a narrower one.
void filterLargeTable(benchmark::State& state) {
    LargeTable large;
    // The first filter works out every row's texts once; that is measured separately.
    QElapsedTimer first;
    first.start();
    large.table->setFilterText("e");
    const double firstMs = first.nsecsElapsed() / 1e6;
    int kept = 0;
    for (auto _ : state) {
        for (const char* text : {"a", "ab", "abc", ""}) {
            large.table->setFilterText(QString::fromLatin1(text));
            kept += large.table->lineCount();
        }
    }
    state.counters["first filter ms"] = firstMs;
    state.counters["filters/iteration"] = 4;
    benchmark::DoNotOptimize(kept);
}

// Header taps on a table of 50,000 rows: EPC ascending, Count descending, back to unsorted.
void sortLargeTable(benchmark::State& state) {
    LargeTable large;
    const int epc = 0;
    const int count = static_cast<int>(columnNames().indexOf("Count"));
    for (auto _ : state) {
        large.table->proxy()->sortBy(epc, true);
        large.table->proxy()->sortBy(count, false);
        large.table->proxy()->sortBy(std::nullopt, false);
        benchmark::DoNotOptimize(large.table->rowInLine(0));
    }
    state.counters["sorts/iteration"] = 3;
}

// A reader that reports a whole round at once (every tag of 100,000 seen again) handed to a table
// that follows the list, as the window's table does: the one long frame of a streaming session.
void roundIntoLargeTable(benchmark::State& state) {
    LargeTable large(bench::scaled(100'000));
    large.table->setRows(large.list);
    large.table->proxy()->keptColumnWidths();
    QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        state.PauseTiming();
        QList<rfid::InventoryResultPtr> round;
        round.reserve(large.list.size());
        now = now.addMSecs(1500);
        for (const rfid::InventoryResultPtr& row : large.list.rows()) {
            const auto& listed = static_cast<const rfid::UhfInventoryResult&>(*row);
            round.append(
                std::make_shared<rfid::UhfInventoryResult>(listed.tag, listed.lastAntenna, now));
        }
        large.list.merge(round);
        state.ResumeTiming();
        large.table->setRows(large.list);
        benchmark::DoNotOptimize(large.table->proxy()->keptColumnWidths());
    }
}

// The column proportions of 50,000 kept rows, texts already known.
void columnWidthsLargeTable(benchmark::State& state) {
    LargeTable large;
    large.table->proxy()->keptColumnWidths();
    for (auto _ : state) {
        benchmark::DoNotOptimize(large.table->proxy()->keptColumnWidths());
    }
}

BENCHMARK(streamPlain)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(2));
BENCHMARK(streamSortedFiltered)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(2));
BENCHMARK(filterLargeTable)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3));
BENCHMARK(sortLargeTable)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3));
BENCHMARK(roundIntoLargeTable)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(5));
BENCHMARK(columnWidthsLargeTable)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(20));

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    stream();
    if (!bench::initialize(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Into the table, per-batch refresh: %.0f sightings/s plain, %.0f sorted+filtered\n",
                g_plainRate, g_sortedRate);
    return 0;
}
