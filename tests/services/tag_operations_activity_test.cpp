// The count of running tag operations that the end of a tag operations session waits for.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QList>
#include <QTest>
#include <coroutine>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "services/tag_operations/tag_operation_activity.h"
#include "support/task_outcome.h"

namespace tagbench {
namespace {

// An operation that ends when the test opens its gate.
struct Gate {
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { gate->waiting = waiting; }
        void await_resume() const noexcept {}
    };
    static_assert(std::is_trivially_destructible_v<Awaiter>);

    QCoro::Task<int> pass(int value) {
        co_await Awaiter{this};
        co_return value;
    }
    QCoro::Task<void> fail() {
        co_await Awaiter{this};
        throw std::runtime_error("refused");
    }
    void open() { std::exchange(waiting, {}).resume(); }

    std::coroutine_handle<> waiting;
};

// Whether a started whenIdle() has ended, without awaiting it.
struct Watch {
    bool ended = false;
    QCoro::Task<void> watch(services::TagOperationActivity& activity) {
        auto idle = activity.whenIdle();
        co_await idle;
        ended = true;
    }
};

TEST(TagOperationActivity, IdleAtOnceWhenNothingRuns) {
    services::TagOperationActivity activity;
    EXPECT_FALSE(activity.busy());
    Watch watch;
    auto watching = watch.watch(activity);
    EXPECT_TRUE(watch.ended);
}

TEST(TagOperationActivity, WaitsForTheLastOperationWhetherItReturnedOrThrew) {
    services::TagOperationActivity activity;
    Gate first;
    Gate second;
    auto one = services::heldWhileRunning(activity.hold(), first.pass(7));
    auto two = services::heldWhileRunning(activity.hold(), second.fail());
    ASSERT_TRUE(activity.busy());

    Watch watch;
    auto watching = watch.watch(activity);
    first.open();
    EXPECT_EQ(QCoro::waitFor(one), 7);
    QCoreApplication::processEvents();
    EXPECT_TRUE(activity.busy());
    EXPECT_FALSE(watch.ended);

    second.open();
    EXPECT_NE(test::failureOf(two), nullptr);
    EXPECT_FALSE(activity.busy());
    // Resumed from the event loop, not from inside the operation's end.
    EXPECT_FALSE(watch.ended);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.ended; }, 1000));
}

TEST(TagOperationActivity, AnOperationStartedRightAfterTheLastEndedIsWaitedForToo) {
    services::TagOperationActivity activity;
    Gate gate;
    std::optional<services::TagOperationActivity::Hold> previous = activity.hold();
    Watch watch;
    auto watching = watch.watch(activity);
    // A screen's next call starts in the same turn in which its previous one ended.
    previous.reset();
    auto next = services::heldWhileRunning(activity.hold(), gate.pass(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(activity.busy());
    EXPECT_FALSE(watch.ended);

    gate.open();
    EXPECT_EQ(QCoro::waitFor(next), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.ended; }, 1000));
    EXPECT_FALSE(activity.busy());
}

TEST(TagOperationActivity, TellsItsListenerWhenTheFirstStartsAndTheLastEnds) {
    services::TagOperationActivity activity;
    QList<bool> told;
    std::optional<services::TagOperationActivity::Hold> early = activity.hold();
    // A listener that comes while an operation runs hears so at once.
    activity.setBusyListener([&told](bool busy) { told << busy; });
    EXPECT_EQ(told, QList<bool>{true});

    Gate gate;
    auto failing = services::heldWhileRunning(activity.hold(), gate.fail());
    early.reset();
    EXPECT_EQ(told, QList<bool>{true}) << "one of two ended: still busy";
    gate.open();
    EXPECT_NE(test::failureOf(failing), nullptr);
    EXPECT_EQ(told, (QList<bool>{true, false}));

    {
        const services::TagOperationActivity::Hold again = activity.hold();
        EXPECT_EQ(told, (QList<bool>{true, false, true}));
    }
    EXPECT_EQ(told, (QList<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace tagbench
