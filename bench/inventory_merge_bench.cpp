// Merging inventory batches into the tag table: 1,000,000 sightings of 10,000 distinct UHF tags in
// batches of 50, through the indexed table and through a search from the top of the table for
// every row, on the same stream. Also the heap taken by a table of 100,000 distinct UHF rows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QList>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

#include "bench_support.h"
#include "rfid/uhf_inventory_result.h"
#include "services/inventory/inventory_list.h"

namespace {

using namespace tagbench;

// These sizes depend on the environment, so they are set at program start and not at compile time.
// A short run has 20,000 sightings of 200 tags and 2,000 memory rows. Each size stays a multiple
// of the batch size, so the batch loops produce exactly that many rows.
const int kSightings = bench::scaled(1'000'000);
const int kDistinctTags = bench::scaled(10'000);
constexpr int kBatchSize = 50;
const int kMemoryRows = bench::scaled(100'000);

// Rows as a reader hands them over: one new row per sighting, 96-bit EPC, TID and RSSI.
QList<QList<rfid::InventoryResultPtr>> sightingStream() {
    // The fixed seed makes the tags and the order of sightings the same in every run.
    std::mt19937_64 random(2024);
    QList<rfid::UhfTag> tags;
    for (int i = 0; i < kDistinctTags; ++i) {
        // The last value cycles through -40 to -69.
        tags.append(
            rfid::UhfTag{bench::hexText(random, 24), bench::hexText(random, 24), -40 - i % 30});
    }
    // Each tag is picked about 100 times on average, in a full and in a short run alike, so a tag
    // that never appears is practically ruled out. The row check in runStream relies on that.
    std::uniform_int_distribution<int> pick(0, kDistinctTags - 1);
    const QDateTime now = QDateTime::currentDateTime();
    QList<QList<rfid::InventoryResultPtr>> batches;
    for (int done = 0; done < kSightings; done += kBatchSize) {
        QList<rfid::InventoryResultPtr> batch;
        batch.reserve(kBatchSize);
        for (int i = 0; i < kBatchSize; ++i) {
            batch.append(std::make_shared<rfid::UhfInventoryResult>(tags[pick(random)], 1, now));
        }
        batches.append(batch);
    }
    return batches;
}

// Built once on the first call and then shared, so both merges work on the same row objects.
const QList<QList<rfid::InventoryResultPtr>>& stream() {
    static const QList<QList<rfid::InventoryResultPtr>> batches = sightingStream();
    return batches;
}

// The merge as a plain search: the first row of the same kind with the same key, for every row.
void mergeLinear(QList<rfid::InventoryResultPtr>& table,
                 const QList<rfid::InventoryResultPtr>& batch) {
    for (const rfid::InventoryResultPtr& row : batch) {
        // typeid on the dereferenced pointer gives the row's actual class. Keys are compared only
        // when the classes match.
        const std::type_info& kind = typeid(*row);
        qsizetype found = -1;
        // The scan stops at the first match, so with 10,000 rows in the table a random tag costs
        // about 5,000 steps.
        for (qsizetype i = 0; i < table.size(); ++i) {
            if (typeid(*table[i]) == kind && table[i]->tagKey() == row->tagKey()) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            table.append(row);
        } else {
            // The new row takes the old one's place and carries its count on: a tag counted 4
            // times becomes 5. The table's order does not change.
            row->count = table[found]->count + 1;
            table[found] = row;
        }
    }
}

// A rate stays 0 if its benchmark is filtered out or fails, and main then leaves out the
// comparison.
double g_indexedRate = 0;
double g_linearRate = 0;

// Times each pass with its own clock, so the row check stays out of the figure. `merge` builds its
// table locally and returns the row count, which puts the table's destruction inside the timed
// part. The library may call a benchmark several times, and the last successful call sets `rate`.
template <typename Merge>
void runStream(benchmark::State& state, Merge merge, double& rate) {
    const auto& batches = stream();
    double seconds = 0;
    qint64 merged = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const qsizetype rows = merge(batches);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        merged += kSightings;
        // Too many rows would mean repeated sightings were not joined, too few that tags were
        // lost. The return leaves `rate` as it was.
        if (rows != kDistinctTags) {
            state.SkipWithError("the table does not hold one row per tag");
            return;
        }
    }
    // Three passes in 0.5 s altogether give 3,000,000 / 0.5 = 6,000,000 sightings a second.
    rate = merged / seconds;
    state.counters["sightings/s"] = rate;
}

void mergeIndexed(benchmark::State& state) {
    runStream(
        state,
        [](const QList<QList<rfid::InventoryResultPtr>>& batches) {
            services::InventoryList table;
            for (const auto& batch : batches) {
                table.merge(batch);
            }
            // Makes the result count as used, so the optimizer cannot drop the work that produced
            // it.
            benchmark::DoNotOptimize(table.rows().data());
            return table.size();
        },
        g_indexedRate);
}

void mergeLinearSearch(benchmark::State& state) {
    runStream(
        state,
        [](const QList<QList<rfid::InventoryResultPtr>>& batches) {
            QList<rfid::InventoryResultPtr> table;
            for (const auto& batch : batches) {
                mergeLinear(table, batch);
            }
            benchmark::DoNotOptimize(table.data());
            return table.size();
        },
        g_linearRate);
}

// Bytes in malloc blocks currently in use, as glibc reports them. Only the difference between two
// readings says anything about the table.
size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Heap taken by the rows a reader made for 100,000 distinct tags, once merged into the table.
void tableMemory(benchmark::State& state) {
    std::mt19937_64 random(7);
    for (auto _ : state) {
        // Read before the table is made, so the table object itself is part of the figure.
        const size_t before = heapInUse();
        auto table = std::make_unique<services::InventoryList>();
        const QDateTime now = QDateTime::currentDateTime();
        for (int done = 0; done < kMemoryRows; done += kBatchSize) {
            QList<rfid::InventoryResultPtr> batch;
            for (int i = 0; i < kBatchSize; ++i) {
                batch.append(std::make_shared<rfid::UhfInventoryResult>(
                    rfid::UhfTag{bench::hexText(random, 24), bench::hexText(random, 24), -55}, 1,
                    now));
            }
            table->merge(batch);
        }
        // Read while the table is still alive; once it is destroyed its rows would no longer
        // count.
        const size_t used = heapInUse() - before;
        if (table->size() != kMemoryRows) {
            state.SkipWithError("rows were lost");
            return;
        }
        state.counters["MB"] = used / 1e6;
        // 90,000,000 bytes for 100,000 rows are 900 bytes a row. The goal is in decimal megabytes,
        // and a short run's 2,000 rows say nothing about it.
        state.counters["bytes/row"] = double(used) / kMemoryRows;
        std::printf(
            "Heap for %d distinct UHF rows: %.1f MB (%.0f bytes per row), goal < 100 MB: %s\n",
            kMemoryRows, used / 1e6, double(used) / kMemoryRows,
            used < 100'000'000 ? "met" : "MISSED");
    }
}

BENCHMARK(mergeIndexed)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(2));
// One pass takes tens of seconds; one is enough to see the difference.
BENCHMARK(mergeLinearSearch)->Unit(benchmark::kMillisecond)->Iterations(1);
// One pass is enough, since each pass overwrites the counters and prints its own line.
BENCHMARK(tableMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Builds the sightings before any benchmark starts, so the first one to run does not pay for
    // it.
    stream();
    if (!bench::initialize(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both rates are needed for the ratio, and the test also prevents a division by zero.
    // 6,000,000 against 40,000 gives 150x.
    if (g_indexedRate > 0 && g_linearRate > 0) {
        const double ratio = g_indexedRate / g_linearRate;
        std::printf("Indexed merge: %.0f sightings/s (goal >= 5000000: %s)\n", g_indexedRate,
                    g_indexedRate >= 5e6 ? "met" : "MISSED");
        std::printf("Linear search: %.0f sightings/s\n", g_linearRate);
        std::printf("Ratio: %.0fx (goal >= 100x: %s)\n", ratio, ratio >= 100 ? "met" : "MISSED");
    }
    return 0;
}
