/*
 * Checks the path of operator messages, work put off until a frame is drawn, and the lifetime of
 * shared services, with recorders and counters in place of a window. A report passes through
 * OperatorReporter to its sinks: the snack bar notifier delivers to the attached area and keeps
 * history, while a callback takes the log line. The logging tests go through Qt's process-wide
 * message handler and filter rules, so their fixture sets up and restores that state around each
 * test. Callbacks put off to a later turn need the Qt event loop, which the scheduler tests turn
 * by hand.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <functional>
#include <stdexcept>
#include <vector>

#include "rfid/tagbench_error.h"
#include "services/frame/frame_scheduler.h"
#include "services/frame/logging_notifier.h"
#include "services/frame/operator_reporter.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/frame/theme_notifier.h"
#include "services/service_registry.h"

namespace tagbench {
namespace {

// Keeps what it is given in order of arrival. The tests read it right after a call without turning
// the event loop, so delivery has to be direct and not queued.
class RecordingArea final : public services::MessageArea {
public:
    void enqueueMessage(const services::OperatorMessage& message) override {
        received.push_back(message);
    }
    std::vector<services::OperatorMessage> received;
};

using Kind = services::OperatorMessage::Kind;

TEST(SnackBarStateNotifier, DropsMessagesUntilAnAreaIsAttachedThenDeliversInOrder) {
    services::SnackBarStateNotifier notifier;
    RecordingArea area;

    notifier.showError(QStringLiteral("too early"));
    notifier.showInfo(QStringLiteral("also too early"));
    notifier.attachMessageArea(&area);
    // Nothing was kept back for later.
    EXPECT_TRUE(area.received.empty());

    notifier.showError(QStringLiteral("first"));
    notifier.showError(QStringLiteral("second"));
    notifier.showInfo(QStringLiteral("third"));
    // The comparison covers kind, text, order and number at once, so a late arrival of the two
    // early messages would fail here too.
    const std::vector<services::OperatorMessage> expected{
        {Kind::error, QStringLiteral("first")},
        {Kind::error, QStringLiteral("second")},
        {Kind::info, QStringLiteral("third")},
    };
    EXPECT_EQ(area.received, expected);
}

// Detaching an area that is not the attached one changes nothing, so an old area that detaches
// late cannot cut off its successor.
TEST(SnackBarStateNotifier, DetachingStopsDeliveryButOnlyForTheAttachedArea) {
    services::SnackBarStateNotifier notifier;
    RecordingArea area;
    RecordingArea stranger;
    QSignalSpy changed(&notifier, &services::SnackBarStateNotifier::changed);

    notifier.attachMessageArea(&area);
    notifier.detachMessageArea(&stranger);
    notifier.showInfo(QStringLiteral("still attached"));
    ASSERT_EQ(area.received.size(), 1u);

    notifier.detachMessageArea(&area);
    notifier.showError(QStringLiteral("after detach"));
    EXPECT_EQ(area.received.size(), 1u);
    EXPECT_TRUE(stranger.received.empty());
    EXPECT_FALSE(notifier.hasMessageArea());
    // One signal for attaching and one for the detach that took effect. The stranger's detach and
    // the two messages must not add to it.
    EXPECT_EQ(changed.count(), 2);
}

// Shows both phases of the queue: nothing runs before the first frame, then the callbacks waiting
// at that moment run inside frameDrawn itself. One added by a running callback is left for later,
// so the queue is not extended while it is worked through.
TEST(FrameScheduler, CallbacksWaitForTheFirstFrameAndRunOnceInOrder) {
    services::FrameScheduler scheduler;
    QStringList ran;
    QSignalSpy firstFrame(&scheduler, &services::FrameScheduler::firstFrameDrawn);
    scheduler.addPostFrameCallback([&] { ran << "a"; });
    scheduler.addPostFrameCallback([&] {
        ran << "b";
        // Added while the first frame's callbacks run: after all of them, not lost.
        scheduler.addPostFrameCallback([&] { ran << "d"; });
    });
    scheduler.addPostFrameCallback([&] { ran << "c"; });

    // Turning the loop alone must not release the callbacks; only a drawn frame does.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(scheduler.isFirstFrameDrawn());

    scheduler.frameDrawn();
    // Checked without turning the loop, which proves that the three ran inside the call and that
    // "d" did not.
    EXPECT_EQ(ran, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(firstFrame.count(), 1);

    scheduler.frameDrawn();
    // Turns the event loop until "d" has run, for one second at most. The second frame must not
    // announce a first frame again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }, 1000));
    EXPECT_EQ(ran, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(firstFrame.count(), 1);
}

// The callback must not run inside addPostFrameCallback, even though the first frame is already
// past, so callers can rely on their own code finishing first.
TEST(FrameScheduler, CallbackAddedAfterTheFirstFrameRunsOnTheNextLoopTurnNotInside) {
    services::FrameScheduler scheduler;
    scheduler.frameDrawn();
    int runs = 0;
    scheduler.addPostFrameCallback([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 1000));
    // One more turn of the loop, to catch a callback that was left in the queue and would run
    // twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(ServiceRegistry, CreatesEachServiceOnceOnFirstUse) {
    services::ServiceRegistry services;
    services::SnackBarStateNotifier* snackBar = services.snackBarProvider();
    // Stops here on null, since two null pointers would pass the comparison that follows.
    ASSERT_NE(snackBar, nullptr);
    EXPECT_EQ(services.snackBarProvider(), snackBar);
    EXPECT_EQ(services.themeProvider(), services.themeProvider());
    EXPECT_EQ(services.frameSchedulerProvider(), services.frameSchedulerProvider());
    EXPECT_EQ(services.loggingProvider(), services.loggingProvider());
}

// A service must not be destroyed while one created after it (which may hold it) still lives.
TEST(ServiceRegistry, DestroysServicesInReverseOrderOfCreation) {
    // Both creation orders are tried, because a registry that destroyed in the fixed order of its
    // members would pass just one of them.
    struct Case {
        bool snackBarFirst;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {true, {"theme", "snackBar"}},
        {false, {"snackBar", "theme"}},
    };
    for (const auto& c : cases) {
        QStringList destroyed;
        {
            // The inner block ends the registry's life before the check. The list of names is
            // declared outside it, so the handlers still have a valid place to write to during
            // destruction.
            services::ServiceRegistry services;
            // The destroyed signal comes from the QObject destructor, so the names are noted in
            // the real order of destruction.
            auto watch = [&](QObject* service, const char* name) {
                QObject::connect(service, &QObject::destroyed,
                                 [&destroyed, name] { destroyed << name; });
            };
            // Services are created on first request, so the order of these calls is the order of
            // creation.
            if (c.snackBarFirst) {
                watch(services.snackBarProvider(), "snackBar");
                watch(services.themeProvider(), "theme");
            } else {
                watch(services.themeProvider(), "theme");
                watch(services.snackBarProvider(), "snackBar");
            }
        }
        EXPECT_EQ(destroyed, c.expected) << "snack bar first: " << c.snackBarFirst;
    }
}

// Light and dark are each tried against the opposite system setting, so a mode that merely
// followed the system would fail.
TEST(ThemeNotifier, ModeDecidesUnlessItFollowsTheSystem) {
    struct Case {
        services::ThemeMode mode;
        bool systemDark;
        bool expectDark;
    };
    const std::vector<Case> cases{
        {services::ThemeMode::system, false, false},
        {services::ThemeMode::system, true, true},
        {services::ThemeMode::light, true, false},
        {services::ThemeMode::dark, false, true},
    };
    for (const auto& c : cases) {
        services::ThemeNotifier theme;
        theme.setThemeMode(c.mode);
        theme.setSystemPrefersDark(c.systemDark);
        EXPECT_EQ(theme.isDark(), c.expectDark)
            << "mode " << int(c.mode) << ", system dark " << c.systemDark;
    }
}

TEST(ThemeNotifier, FollowsTheSystemByDefaultAndNotifiesOnlyOnChange) {
    services::ThemeNotifier theme;
    QSignalSpy changed(&theme, &services::ThemeNotifier::changed);
    EXPECT_EQ(theme.themeMode(), services::ThemeMode::system);
    // The system counts as light from the start, so setting false is no change and must stay
    // silent. Only the step to true signals, and in system mode it also turns the theme dark.
    theme.setSystemPrefersDark(false);
    EXPECT_EQ(changed.count(), 0);
    theme.setSystemPrefersDark(true);
    EXPECT_TRUE(theme.isDark());
    EXPECT_EQ(changed.count(), 1);
}

// Owns copies of the strings, since the category in the log context is only a pointer handed to
// the handler for the call.
struct CapturedLine {
    QtMsgType type;
    QString category;
    QString text;
};

// Qt takes a plain function as message handler, which cannot carry a test object, so the target is
// reached through this global. Lines are dropped while it is null.
std::vector<CapturedLine>* g_captured = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Other categories, such as Qt's own, are left out; they would upset the exact line counts in
    // the tests.
    if (g_captured != nullptr && QString::fromUtf8(context.category).startsWith("tagbench.")) {
        g_captured->push_back({type, QString::fromUtf8(context.category), text});
    }
}

// Puts the capturing handler in place for one test and restores the previous one afterwards, so
// output of other tests is not swallowed.
class LoggingNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_captured = &m_lines;
        m_previous = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override {
        qInstallMessageHandler(m_previous);
        g_captured = nullptr;
        // Filter rules hold for the whole process. One test replaces them, so the default filter
        // is put back for whatever runs next.
        services::LoggingNotifier::installFilter();
    }

    // Logs from the most to the least severe level, and the tests index the lines in that order.
    // Error and debug carry an exception, so both must show its text after a colon.
    void logEveryLevel(const services::LoggingNotifier& log) {
        const auto failure = std::make_exception_ptr(std::runtime_error("port vanished"));
        log.error(QStringLiteral("Could not connect"), failure);
        log.warning(QStringLiteral("Slow answer"));
        log.info(QStringLiteral("Connected"));
        log.debug(QStringLiteral("Line received"), failure);
    }

    std::vector<CapturedLine> m_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(LoggingNotifierTest, DebugAndInfoAreFilteredOutByDefault) {
    services::LoggingNotifier log;
    logEveryLevel(log);
    // Stops on a wrong count, as the indexing below would otherwise read past the end.
    ASSERT_EQ(m_lines.size(), 2u);
    EXPECT_EQ(m_lines[0].type, QtCriticalMsg);
    EXPECT_EQ(m_lines[0].text, QStringLiteral("Could not connect: port vanished"));
    EXPECT_EQ(m_lines[1].type, QtWarningMsg);
    EXPECT_EQ(m_lines[1].text, QStringLiteral("Slow answer"));
}

TEST_F(LoggingNotifierTest, EveryLevelComesThroughWhenTheRulesAllowIt) {
    services::LoggingNotifier log;
    // Set after the notifier is constructed, so its constructor cannot overwrite these rules with
    // the default ones.
    QLoggingCategory::setFilterRules(QStringLiteral("tagbench.*=true"));
    logEveryLevel(log);
    // Error and warning keep places 0 and 1; the two levels that are filtered by default now
    // follow at 2 and 3.
    ASSERT_EQ(m_lines.size(), 4u);
    EXPECT_EQ(m_lines[2].type, QtInfoMsg);
    EXPECT_EQ(m_lines[2].text, QStringLiteral("Connected"));
    EXPECT_EQ(m_lines[3].type, QtDebugMsg);
    EXPECT_EQ(m_lines[3].text, QStringLiteral("Line received: port vanished"));
    EXPECT_EQ(m_lines[3].category, QStringLiteral("tagbench.app"));
}

// One reporter for every service: the operator's line, the log line with the error's text, and
// the line of a missing reader. Each case reports into fresh sinks.
// The reader's reason (ACCESS_ERROR and the like) is kept in the history beside the operator's
// line, which stays as it is on the snack bar.
TEST(OperatorReporter, AFailuresErrorTextGoesIntoTheHistoryBesideTheOperatorsLine) {
    // The reason is the bare text of the error, without the operator's line in front. A null
    // exception pointer must give an empty reason and not fail.
    const struct {
        const char* name;
        std::exception_ptr error;
        QString reason;
    } cases[] = {
        {"reader refusal",
         std::make_exception_ptr(
             rfid::TagbenchError(QStringLiteral("Reader answered ACCESS_ERROR"))),
         QStringLiteral("Reader answered ACCESS_ERROR")},
        {"no error", nullptr, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services::SnackBarStateNotifier snackBar;
        RecordingArea area;
        snackBar.attachMessageArea(&area);
        // The hardware name is left unset, because a plain failure does not need it.
        services::OperatorReporter::Sinks sinks;
        sinks.snackBar = &snackBar;
        sinks.logLine = [](const QString&) {};
        services::OperatorReporter(sinks).fail(QStringLiteral("Failed to kill the tag"), c.error);
        EXPECT_EQ(area.received, (std::vector<services::OperatorMessage>{
                                     {Kind::error, QStringLiteral("Failed to kill the tag")}}));
        ASSERT_EQ(snackBar.history().entries().size(), 1);
        EXPECT_EQ(snackBar.history().entries().front().reason, c.reason);
        const QString line = services::MessageHistory::lineOf(snackBar.history().entries().front());
        // The line begins with the time of the report, which varies from run to run, so only its
        // end is compared. Without a reason, nothing may follow the message.
        EXPECT_TRUE(line.endsWith(
            c.reason.isEmpty() ? QStringLiteral("Error  Failed to kill the tag")
                               : "Error  Failed to kill the tag  (reason: " + c.reason + ")"))
            << line.toStdString();
    }
}

// Each case lists what the operator sees and what the log gets, since the two differ: a failure
// reaches both, a bare log line only the log, and an information only the operator.
TEST(OperatorReporter, TellsTheOperatorAndTheLogWhatEachReportMeans) {
    const auto error = std::make_exception_ptr(std::runtime_error("port vanished"));
    const struct {
        const char* name;
        std::function<void(const services::OperatorReporter&)> report;
        std::vector<services::OperatorMessage> shown;
        QStringList logged;
    } cases[] = {
        {"failure with an error",
         [&error](const services::OperatorReporter& r) {
             // The error's text is joined to the log line only; the operator still reads "Failed
             // to stop".
             r.fail(QStringLiteral("Failed to stop"), error);
         },
         {{Kind::error, QStringLiteral("Failed to stop")}},
         {QStringLiteral("Failed to stop: port vanished")}},
        {"failure without an error",
         [](const services::OperatorReporter& r) { r.fail(QStringLiteral("Failed to stop")); },
         {{Kind::error, QStringLiteral("Failed to stop")}},
         {QStringLiteral("Failed to stop")}},
        {"failure with a log line of its own",
         [](const services::OperatorReporter& r) {
             // The second text replaces the operator's line in the log and is not appended to it.
             r.fail(QStringLiteral("Failed to set reader mode"),
                    QStringLiteral("Reader mode needs an HF reader"));
         },
         {{Kind::error, QStringLiteral("Failed to set reader mode")}},
         {QStringLiteral("Reader mode needs an HF reader")}},
        {"missing reader",
         [](const services::OperatorReporter& r) {
             // The log line ends with the name that the hardwareName sink returns, so that sink is
             // needed here.
             r.reportMissingReader(QStringLiteral("Failed to get inventory"));
         },
         {{Kind::error, QStringLiteral("Failed to get inventory")}},
         {QStringLiteral("Reader is null! Check if ReaderDeviceConnector._connectReader contains "
                         "a case for KESTREL_LR")}},
        {"log only",
         [&error](const services::OperatorReporter& r) {
             r.logError(QStringLiteral("Rewrite"), error);
         },
         {},
         {QStringLiteral("Rewrite: port vanished")}},
        {"information",
         [](const services::OperatorReporter& r) {
             r.showInfo(QStringLiteral("Logging stopped."));
         },
         {{Kind::info, QStringLiteral("Logging stopped.")}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh sinks for each case, so messages and log lines cannot leak from one report into
        // the next.
        services::SnackBarStateNotifier snackBar;
        RecordingArea area;
        snackBar.attachMessageArea(&area);
        QStringList logged;
        services::OperatorReporter::Sinks sinks;
        sinks.hardwareName = [] { return QStringLiteral("KESTREL_LR"); };
        sinks.snackBar = &snackBar;
        sinks.logLine = [&logged](const QString& line) { logged.append(line); };
        c.report(services::OperatorReporter(sinks));
        EXPECT_EQ(area.received, c.shown);
        EXPECT_EQ(logged, c.logged);

        // Without sinks the same report reaches no one and breaks nothing.
        c.report(services::OperatorReporter({}));
        // The area is still attached to the notifier, so growth here would mean that the report
        // had reached it by some way other than the sinks.
        EXPECT_EQ(area.received, c.shown);
    }
}

}  // namespace
}  // namespace tagbench
