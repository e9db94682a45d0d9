// Rows of huge inventory batches reach the table a frame's worth at a time, in order, with the
// event loop running in between; small batches go straight through.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "rfid/uhf_inventory_result.h"
#include "services/inventory/merge_pacer.h"

namespace tagbench {
namespace {

// Rows named by number, "0" .. "n-1", starting at `first`.
InventoryBatch rows(int first, int n) {
    InventoryBatch batch;
    for (int i = first; i < first + n; ++i) {
        batch.append(std::make_shared<UhfInventoryResult>(UhfTag{QString::number(i), {}, 0}, 1,
                                                          QDateTime()));
    }
    return batch;
}

class MergePacerTest : public ::testing::Test {
protected:
    // Every slice handed on, in turn.
    std::vector<InventoryBatch> slices;
    // Ticks a millisecond apart, so that long backlogs drain quickly here.
    MergePacer pacer{[this](const InventoryBatch& slice) { slices.push_back(slice); }, 1};

    QStringList merged() const {
        QStringList keys;
        for (const InventoryBatch& slice : slices) {
            for (const InventoryResultPtr& row : slice) {
                keys << row->tagKey();
            }
        }
        return keys;
    }
    static QStringList keys(int first, int n) {
        QStringList list;
        for (int i = first; i < first + n; ++i) {
            list << QString::number(i);
        }
        return list;
    }
    bool drain() {
        return QTest::qWaitFor([this] { return pacer.isEmpty(); }, 5000);
    }
};

TEST_F(MergePacerTest, ASmallBatchWithNothingWaitingGoesStraightThrough) {
    pacer.push(rows(0, MergePacer::kSliceRows));
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(merged(), keys(0, MergePacer::kSliceRows));
    EXPECT_TRUE(pacer.isEmpty());
    // An empty batch is handed on as well: a single inventory that found nothing.
    pacer.push({});
    EXPECT_EQ(slices.size(), 2u);
}

TEST_F(MergePacerTest, AHugeBatchIsHandedOnInSlicesWithTheEventLoopRunningBetween) {
    const int n = 3 * MergePacer::kSliceRows + 500;
    QSignalSpy drained(&pacer, &MergePacer::drained);
    pacer.push(rows(0, n));
    // The first slice at once; the rest waits for later turns of the event loop.
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].size(), MergePacer::kSliceRows);
    EXPECT_EQ(pacer.waiting(), n - MergePacer::kSliceRows);

    // A small batch arriving meanwhile queues behind the waiting rows.
    pacer.push(rows(n, 10));
    EXPECT_EQ(slices.size(), 1u);
    ASSERT_TRUE(drain());
    EXPECT_EQ(merged(), keys(0, n + 10));
    EXPECT_EQ(slices.size(), 4u);
    for (const InventoryBatch& slice : slices) {
        EXPECT_LE(slice.size(), MergePacer::kSliceRows);
    }
    EXPECT_EQ(drained.count(), 1);
}

TEST_F(MergePacerTest, ABacklogBeyondItsTicksGrowsTheSlices) {
    const int n = 2 * MergePacer::kMaxTicks * MergePacer::kSliceRows;
    pacer.push(rows(0, n));
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].size(), 2 * MergePacer::kSliceRows);
    ASSERT_TRUE(drain());
    EXPECT_EQ(slices.size(), static_cast<size_t>(MergePacer::kMaxTicks));
    EXPECT_EQ(merged().size(), n);
    // Worked off, the next backlog starts again from the usual slice.
    pacer.push(rows(n, 2 * MergePacer::kSliceRows));
    EXPECT_EQ(slices.back().size(), MergePacer::kSliceRows);
}

TEST_F(MergePacerTest, ClearDropsTheWaitingRowsAndSaysSo) {
    QSignalSpy drained(&pacer, &MergePacer::drained);
    pacer.push(rows(0, 2 * MergePacer::kSliceRows + 1));
    pacer.clear();
    EXPECT_TRUE(pacer.isEmpty());
    EXPECT_EQ(drained.count(), 1);
    QTest::qWait(20);
    EXPECT_EQ(slices.size(), 1u);
    // Afterwards a small batch goes straight through again.
    pacer.push(rows(7, 1));
    EXPECT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices.back().first()->tagKey(), QStringLiteral("7"));
}

// The sink may clear the pacer while a slice is handed on (the operator's "Clear" answered from
// inside the refresh): nothing after it is handed on.
TEST_F(MergePacerTest, ASinkThatClearsStopsTheRest) {
    MergePacer* self = nullptr;
    int calls = 0;
    MergePacer clearing(
        [&](const InventoryBatch&) {
            ++calls;
            self->clear();
        },
        1);
    self = &clearing;
    clearing.push(rows(0, 3 * MergePacer::kSliceRows));
    QTest::qWait(20);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(clearing.isEmpty());
}

}  // namespace
}  // namespace tagbench
