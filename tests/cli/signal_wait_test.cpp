// Waiting for a service's change signal from a coroutine: one resumption per wait, however often
// the signal fires, and a time limit that ends the wait.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "signal_wait.h"

namespace tagbench::cli {
namespace {

using namespace std::chrono_literals;

// Announces a change the way a service does: synchronously, possibly several times in a row.
void announce(QObject& sender, int times) {
    for (int i = 0; i < times; ++i) {
        sender.setObjectName(QStringLiteral("change %1").arg(i));
    }
}

void drainEvents() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

TEST(SignalWaitTest, BurstOfChangesResumesOnceAndDoesNotLeakIntoTheNextWait) {
    QObject sender;
    int resumptions = 0;
    bool first = false;
    bool second = true;
    std::chrono::steady_clock::duration quietFor{};
    auto waiting = [&]() -> QCoro::Task<void> {
        SignalWait change(&sender, &QObject::objectNameChanged, 5s);
        QTimer::singleShot(0, &sender, [&] { announce(sender, 3); });
        first = co_await change;
        ++resumptions;
        // The first wait is still in scope here. Nothing changes after this wait begins: only
        // its own time limit may end it.
        SignalWait quiet(&sender, &QObject::objectNameChanged, 50ms);
        const auto quietSince = std::chrono::steady_clock::now();
        second = co_await quiet;
        quietFor = std::chrono::steady_clock::now() - quietSince;
        ++resumptions;
    };
    QCoro::waitFor(waiting());
    drainEvents();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_GE(quietFor, 50ms) << "a change announced before the wait ended it";
    EXPECT_EQ(resumptions, 2);
}

TEST(SignalWaitTest, EndsAtItsLimitWithoutASignal) {
    QObject sender;
    auto waiting = [&]() -> QCoro::Task<bool> {
        SignalWait change(&sender, &QObject::objectNameChanged, 20ms);
        const bool came = co_await change;
        co_return came;
    };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(QCoro::waitFor(waiting()));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 20ms);
}

TEST(SignalWaitTest, ChangesAfterTheWaitEndedAreHarmless) {
    auto sender = std::make_unique<QObject>();
    int resumptions = 0;
    auto waiting = [&]() -> QCoro::Task<void> {
        SignalWait change(sender.get(), &QObject::objectNameChanged, 5s);
        QTimer::singleShot(0, sender.get(), [&] { announce(*sender, 1); });
        co_await change;
        ++resumptions;
    };
    QCoro::waitFor(waiting());
    announce(*sender, 3);
    drainEvents();
    // A sender that goes away while nobody waits any more.
    sender.reset();
    drainEvents();
    EXPECT_EQ(resumptions, 1);
}

TEST(SignalWaitTest, SenderGoneWhileWaitingEndsAtTheLimit) {
    auto sender = std::make_unique<QObject>();
    auto waiting = [&]() -> QCoro::Task<bool> {
        SignalWait change(sender.get(), &QObject::objectNameChanged, 30ms);
        QTimer::singleShot(0, [&] { sender.reset(); });
        const bool came = co_await change;
        co_return came;
    };
    EXPECT_FALSE(QCoro::waitFor(waiting()));
    EXPECT_EQ(sender, nullptr);
}

}  // namespace
}  // namespace tagbench::cli
