// Waiting for a signal or for its sender's end: the wait ends either way, from the event loop,
// and its frame runs to the end (a wait on the signal alone stays suspended for good when the
// sender goes first, which the leak check at exit reports).
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <optional>
#include <tuple>

#include <qcoro/qcorotask.h>

#include "rfid/signal_or_end.h"

namespace tagbench::test {
namespace {

class Sender : public QObject {
    Q_OBJECT
signals:
    void answered(int code, const QString& text);
};

// What a waiting frame saw, and whether it reached its end.
struct Seen {
    bool ended = false;
    std::optional<std::tuple<int, QString>> arguments;
};

QCoro::Task<void> awaitAnswer(Sender* sender, std::shared_ptr<Seen> seen) {
    auto answer = rfid::signalOrEnd(sender, &Sender::answered);
    seen->arguments = co_await answer;
    seen->ended = true;
}

TEST(SignalOrEnd, TheSignalEndsTheWaitWithItsArgumentsFromTheEventLoop) {
    Sender sender;
    const auto seen = std::make_shared<Seen>();
    awaitAnswer(&sender, seen);
    emit sender.answered(7, QStringLiteral("seven"));
    EXPECT_FALSE(seen->ended) << "resumed inside the signal";
    QCoreApplication::processEvents();
    ASSERT_TRUE(seen->ended);
    EXPECT_EQ(seen->arguments, std::make_tuple(7, QStringLiteral("seven")));
    // Once ended, the wait holds no connection any more.
    emit sender.answered(8, QStringLiteral("eight"));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen->arguments, std::make_tuple(7, QStringLiteral("seven")));
}

TEST(SignalOrEnd, TheSendersEndEndsTheWaitWithNothing) {
    auto sender = std::make_unique<Sender>();
    const auto seen = std::make_shared<Seen>();
    awaitAnswer(sender.get(), seen);
    sender.reset();
    EXPECT_FALSE(seen->ended) << "resumed inside the destructor";
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen->ended);
    EXPECT_EQ(seen->arguments, std::nullopt);
    // Only the waiting frame and the test hold it: the frame is gone.
    EXPECT_EQ(seen.use_count(), 1);
}

TEST(SignalOrEnd, NoSenderEndsTheWaitAtOnce) {
    const auto seen = std::make_shared<Seen>();
    awaitAnswer(nullptr, seen);
    EXPECT_TRUE(seen->ended);
    EXPECT_EQ(seen->arguments, std::nullopt);
}

}  // namespace
}  // namespace tagbench::test

#include "signal_or_end_test.moc"
