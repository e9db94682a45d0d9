// The co_await shapes that HACKING.md forbids, each reduced to a few lines, and what g++ 12 makes
// of them; beside each, the shape the code writes instead. With another compiler the forbidden
// shapes must behave as the language says; should g++ 12's behaviour change, the test says so,
// and the rule can be revisited. scripts/check-coroutine-shapes.sh keeps the forbidden shapes out
// of the code.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <coroutine>
#include <functional>
#include <type_traits>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace tagbench {
namespace {

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
constexpr bool kGcc12 = true;
#else
constexpr bool kGcc12 = false;
#endif

int steps = 0;

QCoro::Task<bool> step() {
    ++steps;
    co_return true;
}

bool no() {
    return false;
}
bool yes() {
    return true;
}

// A co_await in an operand that && , || or ?: skip.
QCoro::Task<int> andInCoReturn() {
    co_return no() && co_await step();
}
QCoro::Task<int> orInCoReturn() {
    co_return yes() || co_await step();
}
QCoro::Task<int> conditionalInCoReturn() {
    co_return no() ? (co_await step() ? 1 : 0) : 2;
}
QCoro::Task<int> conditionalInArgument() {
    const int chosen = std::max(0, no() ? int(co_await step()) : 2);
    co_return chosen;
}
QCoro::Task<int> andInInitialisation() {
    const bool both = no() && co_await step();
    co_return both;
}
// What the code writes instead: the await in a statement of its own.
QCoro::Task<int> awaitInItsOwnStatement() {
    bool both = false;
    if (no()) {
        both = co_await step();
    }
    co_return both;
}

TEST(CoroutineShapes, AnAwaitInASkippedOperandIsEvaluatedByGcc12InReturnsAndArguments) {
    struct Case {
        const char* shape;
        QCoro::Task<int> (*run)();
        int result;
        bool evaluatedByGcc12;
    };
    const Case cases[] = {
        {"co_return a && co_await", andInCoReturn, 0, true},
        {"co_return a || co_await", orInCoReturn, 1, true},
        {"co_return c ? co_await : b", conditionalInCoReturn, 2, true},
        {"f(c ? co_await : b)", conditionalInArgument, 2, true},
        // Sound with g++ 12.2, forbidden all the same: the line between the two is not
        // documented, and a small edit moves an expression from one side to the other.
        {"x = a && co_await", andInInitialisation, 0, false},
        {"if (a) { x = co_await }", awaitInItsOwnStatement, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        steps = 0;
        EXPECT_EQ(QCoro::waitFor(c.run()), c.result);
        EXPECT_EQ(steps, kGcc12 && c.evaluatedByGcc12 ? 1 : 0);
    }
}

// Counts without owning memory, so that a second destruction is seen, not crashed on.
struct Counts {
    int made = 0;
    int destroyed = 0;
};
Counts counts;

struct Counted {
    Counted() { ++counts.made; }
    Counted(const Counted&) { ++counts.made; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { ++counts.destroyed; }
    int value = 3;
};

// An awaiter with a destructor of its own, that resumes from the event loop.
struct CountedAwaiter {
    Counted counted;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }
    int await_resume() const noexcept { return counted.value; }
};
static_assert(!std::is_trivially_destructible_v<CountedAwaiter>);

QCoro::Task<void> tick() {
    QTimer timer;
    timer.start(0);
    co_await timer;
}
QCoro::Task<int> take(Counted counted) {
    co_await tick();
    co_return counted.value;
}
QCoro::Task<int> call(std::function<int()> function) {
    co_await tick();
    co_return function();
}

bool on = true;

QCoro::Task<int> temporaryAwaiter() {
    co_return co_await CountedAwaiter{};
}
QCoro::Task<int> namedAwaiter() {
    CountedAwaiter awaiter;
    co_return co_await awaiter;
}
QCoro::Task<int> temporaryFromAConditional() {
    const int value = co_await take(on ? Counted{} : Counted{});
    co_return value;
}
QCoro::Task<int> temporaryArgument() {
    const int value = co_await take(Counted{});
    co_return value;
}
QCoro::Task<int> lambdaInTheAwait() {
    const Counted captured;
    const int value = co_await call([captured] { return captured.value; });
    co_return value;
}
QCoro::Task<int> namedLambda() {
    const Counted captured;
    const std::function<int()> function = [captured] { return captured.value; };
    const int value = co_await call(function);
    co_return value;
}

TEST(CoroutineShapes, Gcc12DestroysSomeTemporariesOfAStatementThatAwaitsTwice) {
    struct Case {
        const char* shape;
        QCoro::Task<int> (*run)();
        bool destroyedTwiceByGcc12;
    };
    const Case cases[] = {
        {"co_await Awaiter{}", temporaryAwaiter, true},
        {"Awaiter a; co_await a", namedAwaiter, false},
        {"co_await f(c ? T{} : T{})", temporaryFromAConditional, true},
        {"co_await f(T{})", temporaryArgument, false},
        {"co_await f([captured] {...})", lambdaInTheAwait, true},
        {"function = [captured] {...}; co_await f(function)", namedLambda, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        counts = {};
        EXPECT_EQ(QCoro::waitFor(c.run()), 3);
        EXPECT_EQ(counts.destroyed - counts.made, kGcc12 && c.destroyedTwiceByGcc12 ? 1 : 0)
            << counts.made << " made, " << counts.destroyed << " destroyed";
    }
}

QCoro::Task<bool> answersYes() {
    co_await tick();
    co_return true;
}
QCoro::Task<int> returnInsideAnAwaitingCondition() {
    if (co_await answersYes()) {
        co_return 1;
    }
    co_return 0;
}
QCoro::Task<int> awaitBeforeTheCondition() {
    const bool answered = co_await answersYes();
    if (answered) {
        co_return 1;
    }
    co_return 0;
}

TEST(CoroutineShapes, Gcc12CrashesOnAReturnInsideAConditionThatAwaits) {
    EXPECT_EQ(QCoro::waitFor(awaitBeforeTheCondition()), 1);
    if (!kGcc12) {
        EXPECT_EQ(QCoro::waitFor(returnInsideAnAwaitingCondition()), 1);
        return;
    }
    // In a process of its own: the task of the condition is resumed after it was freed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(QCoro::waitFor(returnInsideAnAwaitingCondition()), "");
}

// A value that owns memory: a second destruction or a lost one shows under the sanitizers.
QCoro::Task<QString> later(QString text) {
    QTimer timer;
    timer.start(0);
    co_await timer;
    co_return text + text;
}
QCoro::Task<QString> returnOfAnAwait() {
    co_return co_await later(QStringLiteral("a long enough text to live on the heap"));
}

TEST(CoroutineShapes, ReturningAnAwaitedTaskIsSound) {
    // A task is not an awaiter itself: what it hands to co_await is trivially destructible.
    EXPECT_EQ(QCoro::waitFor(returnOfAnAwait()),
              QStringLiteral("a long enough text to live on the heapa long enough text to live on "
                             "the heap"));
}

}  // namespace
}  // namespace tagbench
