// The history of operator messages: what it keeps, for how many, and its text form.
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "services/frame/message_history.h"
#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench {
namespace {

using Kind = services::OperatorMessage::Kind;

// The five seconds make carries visible: 61 seconds later the text must read 12:01:06.
const QDateTime kNoon(QDate(2026, 12, 14), QTime(12, 0, 5));

// With 205 messages recorded and room for 200, numbers 0 to 4 are pushed out. The first entry is
// then "5", still with its own time, and the last is "204".
TEST(MessageHistory, KeepsTheLastTwoHundredOldestFirst) {
    services::MessageHistory history;
    EXPECT_TRUE(history.isEmpty());
    for (int i = 0; i < 205; ++i) {
        history.record({Kind::info, QString::number(i)}, kNoon.addSecs(i));
    }
    ASSERT_EQ(history.entries().size(), services::MessageHistory::kCapacity);
    EXPECT_EQ(history.entries().first().message.text, "5");
    EXPECT_EQ(history.entries().first().time, kNoon.addSecs(5));
    EXPECT_EQ(history.entries().last().message.text, "204");
}

// The kind is padded to the width of "Error", so "Info" is followed by one more space and the
// texts line up. Lines are joined without a final line feed, and an empty history gives an empty
// text.
TEST(MessageHistory, TextHasOneLinePerMessageWithTimeAndKind) {
    services::MessageHistory history;
    history.record({Kind::error, "Failed to read data from tag E200"}, kNoon);
    history.record({Kind::info, "Logging started to file /tmp/a.csv."}, kNoon.addSecs(61));
    // A reader's text may carry line breaks; each message still takes one line.
    history.record({Kind::error, "Exception: two\r\nlines\nand\rmore"}, kNoon.addDays(1));
    // The reason is flattened like the message, with CR LF becoming a single space, and its
    // brackets appear only when there is one.
    history.record({Kind::error, "Failed to lock"}, kNoon.addDays(1), "LOCK: ACCESS\r\nERROR");
    EXPECT_EQ(history.toText(),
              "2026-12-14 12:00:05  Error  Failed to read data from tag E200\n"
              "2026-12-14 12:01:06  Info   Logging started to file /tmp/a.csv.\n"
              "2026-12-15 12:00:05  Error  Exception: two lines and more\n"
              "2026-12-15 12:00:05  Error  Failed to lock  (reason: LOCK: ACCESS ERROR)");
    EXPECT_EQ(services::MessageHistory().toText(), "");
}

// No area is attached here at all, so recording must not depend on delivery.
TEST(SnackBarStateNotifier, KeepsEveryMessageInTheHistoryAlsoThoseDroppedBeforeTheFirstFrame) {
    services::SnackBarStateNotifier notifier;
    QSignalSpy recorded(&notifier, &services::SnackBarStateNotifier::historyChanged);
    const QDateTime before = QDateTime::currentDateTime();
    notifier.showError("too early");
    notifier.showInfo("also too early");
    ASSERT_EQ(recorded.count(), 2);
    const auto& entries = notifier.history().entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].message, (services::OperatorMessage{Kind::error, "too early"}));
    EXPECT_EQ(entries[1].message, (services::OperatorMessage{Kind::info, "also too early"}));
    // The notifier stamps the time itself, so it can only be bracketed between two readings of the
    // clock.
    EXPECT_LE(before, entries[0].time);
    EXPECT_LE(entries[1].time, QDateTime::currentDateTime());
}

}  // namespace
}  // namespace tagbench
