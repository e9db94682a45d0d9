// The minute of read rates behind the chart: slots per wall-clock second, gaps, and the clock.
#include <gtest/gtest.h>
#include <QList>

#include "services/inventory/read_rate_history.h"

namespace tagbench {
namespace {

// Divisible by 1000, so kStart + 999 still falls in the same slot and kStart + 1000 opens the next
// one.
constexpr qint64 kStart = 1'765'000'000'000;  // a whole second
// Slots run from the oldest at index 0 to the current second here; kNewest - 3 is the slot three
// seconds back.
constexpr int kNewest = services::ReadRateHistory::kSeconds - 1;

TEST(ReadRateHistory, SightingsAddUpPerSecondAndSecondsWithoutBatchesAreZero) {
    services::ReadRateHistory history;
    history.addSightings(kStart, 10);
    history.addSightings(kStart + 999, 5);
    history.setTagCount(kStart + 999, 7);
    EXPECT_EQ(history.sightingsAt(kNewest), 15);
    EXPECT_EQ(history.tagsAt(kNewest), 7);

    // Three seconds later: two empty seconds in between that kept the tag count.
    history.addSightings(kStart + 3000, 4);
    EXPECT_EQ(history.sightingsAt(kNewest), 4);
    EXPECT_EQ(history.sightingsAt(kNewest - 1), 0);
    EXPECT_EQ(history.sightingsAt(kNewest - 2), 0);
    EXPECT_EQ(history.sightingsAt(kNewest - 3), 15);
    EXPECT_EQ(history.tagsAt(kNewest - 1), 7);
    EXPECT_EQ(history.tagsAt(kNewest), 7);
    EXPECT_EQ(history.peak(), 15);
}

TEST(ReadRateHistory, OldSecondsLeaveAfterAMinuteAndALongPauseEmptiesTheWindow) {
    services::ReadRateHistory history;
    history.addSightings(kStart, 100);
    // After 59 seconds the first slot has moved from kNewest to index 0; one more second pushes it
    // out.
    history.advanceTo(kStart + 59'000);
    EXPECT_EQ(history.sightingsAt(0), 100);
    history.advanceTo(kStart + 60'000);
    EXPECT_EQ(history.sightingsAt(0), 0);
    // With every slot at zero peak() still gives 1, not 0.
    EXPECT_EQ(history.peak(), 1);

    history.addSightings(kStart + 61'000, 3);
    // The jump is far longer than the window, so the 3 sightings must go too and no slot may keep
    // an old count.
    history.advanceTo(kStart + 3'600'000);
    for (int i = 0; i < services::ReadRateHistory::kSeconds; ++i) {
        EXPECT_EQ(history.sightingsAt(i), 0) << i;
    }
}

TEST(ReadRateHistory, AClockSetBackAddsToTheCurrentSecond) {
    services::ReadRateHistory history;
    history.addSightings(kStart + 5000, 2);
    // Five seconds backwards: the window does not move, and 2 + 3 = 5 land in the newest slot.
    history.addSightings(kStart, 3);
    EXPECT_EQ(history.sightingsAt(kNewest), 5);
    EXPECT_EQ(history.sightingsAt(kNewest - 1), 0);
}

// What the legend shows: the newest second that is over, never the one still filling.
TEST(ReadRateHistory, TheLastCompleteSecondIsTheOneBeforeTheCurrent) {
    struct Batch {
        qint64 atMs;
        int sightings;
    };
    struct Case {
        const char* name;
        QList<Batch> batches;
        qint64 nowMs;
        int lastComplete;
        int peak;
    };
    // A steady 5000 per second in batches of 500 every 100 ms, looked at 300 ms into the fourth
    // second: the current second holds 2000 so far.
    QList<Batch> steady;
    for (qint64 at = 0; at <= 3300; at += 100) {
        steady.append({kStart + at, 500});
    }
    const Case cases[] = {
        {"nothing seen", {}, kStart, 0, 1},
        {"a steady rate shows in full", steady, kStart + 3300, 5000, 5000},
        {"only the current second has sightings", {{kStart + 2000, 70}}, kStart + 2500, 0, 1},
        {"the second ended on the clock tick", {{kStart + 2000, 70}}, kStart + 3000, 70, 70},
        {"an idle second before the current reads zero", {{kStart, 40}}, kStart + 2100, 0, 40},
    };
    for (const Case& c : cases) {
        services::ReadRateHistory history;
        history.advanceTo(kStart);
        for (const Batch& batch : c.batches) {
            history.addSightings(batch.atMs, batch.sightings);
        }
        history.advanceTo(c.nowMs);
        EXPECT_EQ(history.lastCompleteSightings(), c.lastComplete) << c.name;
        EXPECT_EQ(history.peak(), c.peak) << c.name;
    }
}

TEST(ReadRateHistory, ClearEmptiesBothSeries) {
    services::ReadRateHistory history;
    history.addSightings(kStart, 9);
    history.setTagCount(kStart, 4);
    history.clear();
    EXPECT_EQ(history.sightingsAt(kNewest), 0);
    EXPECT_EQ(history.tagsAt(kNewest), 0);
    // Advancing carries the last tag count into new slots, so a remembered 4 would reappear here
    // if clear() emptied only the slots.
    history.advanceTo(kStart + 2000);
    EXPECT_EQ(history.tagsAt(kNewest), 0);
}

}  // namespace
}  // namespace tagbench
