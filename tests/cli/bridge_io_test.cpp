// What the bridge publishes about a reader's inputs: the first state after each connect, then
// only changes, with the pins that changed since the consumers last saw them.

#include <gtest/gtest.h>

#include "bridge_io.h"

namespace tagbench::cli {
namespace {

using namespace std::chrono_literals;

TEST(InputWatchTest, PublishesTheFirstStateThenOnlyChangesAndRepublishesOnReconnect) {
    InputWatch watch(60000ms);
    watch.restart(true);
    const struct {
        bool reconnect;
        QList<bool> inputs;
        std::optional<QStringList> published;
    } steps[] = {
        {false, {false, true}, QStringList{}},
        {false, {false, true}, std::nullopt},
        {false, {true, true}, QStringList{"1"}},
        {false, {true, true}, std::nullopt},
        {false, {false, false}, QStringList{"1", "2"}},
        // After a reconnect the state goes out again, with what differs from the last one sent.
        {true, {false, false}, QStringList{}},
        {false, {false, false}, std::nullopt},
        {true, {false, true}, QStringList{"2"}},
        // A reader that reports another number of pins is a new state too.
        {false, {false, true, true}, QStringList{"3"}},
        {false, {false}, QStringList{}},
    };
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(step++);
        if (s.reconnect) {
            watch.restart(true);
        }
        EXPECT_EQ(watch.note(s.inputs), s.published);
    }
}

TEST(InputWatchTest, PollsOnlyWithAnIntervalAndInputsAndAtOnceAfterAConnect) {
    const struct {
        std::chrono::milliseconds interval;
        bool hasInputs;
        bool watching;
    } cases[] = {{0ms, true, false}, {50ms, false, false}, {50ms, true, true}};
    for (const auto& c : cases) {
        InputWatch watch(c.interval);
        watch.restart(c.hasInputs);
        EXPECT_EQ(watch.watching(), c.watching);
        EXPECT_EQ(watch.due(), c.watching);
        EXPECT_EQ(watch.waitAtMost(1000ms), c.watching ? 0ms : 1000ms);
        EXPECT_EQ(watch.note({true}).has_value(), c.watching);
    }
    InputWatch watch(60000ms);
    watch.restart(true);
    watch.reading();
    EXPECT_FALSE(watch.due());
    EXPECT_EQ(watch.waitAtMost(1000ms), 1000ms);
    EXPECT_GT(watch.waitAtMost(120000ms), 1000ms);
    watch.restart(true);
    EXPECT_TRUE(watch.due());
}

TEST(InputWatchTest, RemembersWhyTheLastReadFailedAndTellsTheEndOfFailuresOnce) {
    InputWatch watch(50ms);
    watch.restart(true);
    const struct {
        QString error;
        bool recovered;
    } steps[] = {{"", false},      {"timed out", false}, {"timed out", false},
                 {"ERROR", false}, {"", true},           {"", false}};
    for (const auto& s : steps) {
        EXPECT_EQ(watch.noteOutcome(s.error), s.recovered) << s.error.toStdString();
        EXPECT_EQ(watch.failure(), s.error);
    }
    watch.noteOutcome("timed out");
    watch.restart(true);
    EXPECT_TRUE(watch.failure().isEmpty());
}

TEST(InputMessageTest, CarriesReaderTimeRunLevelsByPinAndWhatChanged) {
    const QByteArray message =
        inputMessage("dock1", "00ff", "2027-01-01T10:00:00.000Z", {false, true}, {"2"});
    EXPECT_EQ(message.toStdString(),
              R"({"reader":"dock1","time":"2027-01-01T10:00:00.000Z","runId":"00ff",)"
              R"("inputs":{"1":0,"2":1},"changed":["2"]})");
}

}  // namespace
}  // namespace tagbench::cli
