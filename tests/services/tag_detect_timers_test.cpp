// The "Tag Detect" time-outs: one per batch, each ending once, in order, after its delay, served by
// one timer however many batches are waiting.

#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include "services/inventory/tag_detect_timers.h"

namespace tagbench {
namespace {

int registeredTimers(const QObject& owner) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    int count = int(dispatcher->registeredTimers(const_cast<QObject*>(&owner)).size());
    for (QObject* child : owner.findChildren<QObject*>()) {
        count += int(dispatcher->registeredTimers(child).size());
    }
    return count;
}

TEST(TagDetectTimersTest, EveryStartEndsOnceAfterTheDelayAndOneTimerServesThemAll) {
    services::TagDetectTimers timers(200);
    QSignalSpy expired(&timers, &services::TagDetectTimers::expired);
    QElapsedTimer clock;
    clock.start();
    constexpr int kStarts = 20000;
    for (int i = 0; i < kStarts; ++i) {
        timers.start();
    }
    EXPECT_EQ(timers.pending(), kStarts);
    EXPECT_EQ(registeredTimers(timers), 1);
    while (expired.count() < kStarts && expired.wait(5000)) {
    }
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_EQ(expired.count(), kStarts);
    EXPECT_EQ(timers.pending(), 0);
    EXPECT_EQ(registeredTimers(timers), 0);

    // The timer starts again for a later batch.
    expired.clear();
    timers.start();
    ASSERT_TRUE(expired.wait(5000));
    EXPECT_EQ(expired.count(), 1);
    EXPECT_EQ(timers.pending(), 0);
}

}  // namespace
}  // namespace tagbench
