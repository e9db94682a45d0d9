// Pausing and stopping a commissioning series against the simulator presenting tags one at a
// time, on a clock the test moves itself: time spent paused counts neither against the wait for
// the next tag nor in the tags per minute, which stay put once the series has ended.

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "integration/services_sim_fixture.h"
#include "services/commission/commission_notifier.h"
#include "services/commission/commission_series.h"

namespace tagbench {
namespace {

using State = services::CommissionNotifier::State;

constexpr qint64 kHourMs = 3600 * 1000;

class CommissionPauseTest : public test::ServicesSimTest {
protected:
    void startSeries(const QString& range, std::chrono::milliseconds wait) {
        services::CommissionSeries series = services::makeSeries(
            QStringLiteral("urn:epc:id:sgtin:0614141.812345.*"), std::nullopt, QString(),
            std::nullopt, services::serialRange(range), QString(), false);
        series.wait = wait;
        running =
            keep(commission.run(std::move(series), dir.filePath(QStringLiteral("j.csv"))), outcome);
    }

    static QCoro::Task<void> keep(QCoro::Task<bool> task, std::optional<bool>& out) {
        out = co_await task;
    }

    // Runs `step` once, the first time the status reads `status`.
    void onStatus(const QString& status, std::function<void()> step) {
        auto done = std::make_shared<bool>(false);
        QObject::connect(&commission, &services::CommissionNotifier::changed, &commission,
                         [this, status, step, done] {
                             if (!*done && commission.status() == status) {
                                 *done = true;
                                 step();
                             }
                         });
    }

    bool ended() {
        return waitUntil([&] { return outcome.has_value(); }, 20000);
    }

    QTemporaryDir dir;
    qint64 clockMs = 0;
    services::CommissionNotifier commission{{[this] { return connector().reader(); },
                                             [this] { return clockMs; },
                                             std::chrono::milliseconds(1)}};
    std::optional<bool> outcome;
    QCoro::Task<void> running;
};

TEST_F(CommissionPauseTest, APauseLongerThanTheWaitDoesNotEndTheSeries) {
    // Three inventories with an empty field, then one tag.
    ASSERT_TRUE(connectTo(
        {"--model", "VXG2", "--tags", "2", "--field-plan", "0,1", "--field-period", "3"}));
    onStatus(QStringLiteral("Place the next tag"), [this] { commission.pause(); });
    onStatus(QStringLiteral("Paused"), [this] {
        EXPECT_EQ(commission.state(), State::paused);
        clockMs += kHourMs;
        QMetaObject::invokeMethod(
            &commission, [this] { commission.resume(); }, Qt::QueuedConnection);
    });
    // The write itself takes half a minute of the test's clock.
    onStatus(QStringLiteral("Writing urn:epc:id:sgtin:0614141.812345.1"),
             [this] { clockMs += 30000; });
    startSeries(QStringLiteral("1-1"), std::chrono::seconds(1));

    ASSERT_TRUE(ended());
    EXPECT_TRUE(*outcome) << commission.status().toStdString();
    EXPECT_EQ(commission.written(), 1);
    EXPECT_EQ(commission.done(), 1);
    EXPECT_EQ(commission.total(), 1);
    // One tag in thirty seconds that were not paused.
    EXPECT_DOUBLE_EQ(commission.tagsPerMinute(), 2.0);
    clockMs += kHourMs;
    EXPECT_DOUBLE_EQ(commission.tagsPerMinute(), 2.0) << "after the end";
}

TEST_F(CommissionPauseTest, TheWaitStillEndsASeriesThatIsNotPaused) {
    ASSERT_TRUE(connectTo(
        {"--model", "VXG2", "--tags", "2", "--field-plan", "0,1", "--field-period", "3"}));
    onStatus(QStringLiteral("Place the next tag"), [this] { clockMs += kHourMs; });
    startSeries(QStringLiteral("1-1"), std::chrono::seconds(1));

    ASSERT_TRUE(ended());
    EXPECT_FALSE(*outcome);
    ASSERT_TRUE(commission.lastRecord().has_value());
    EXPECT_EQ(commission.lastRecord()->error,
              QStringLiteral("No single new tag within 1 s: Place the next tag"));
    EXPECT_EQ(commission.written(), 0);
}

TEST_F(CommissionPauseTest, StopWhilePausedEndsBeforeTheNextTag) {
    ASSERT_TRUE(connectTo(
        {"--model", "VXG2", "--tags", "4", "--field-plan", "1,1,1", "--field-period", "2"}));
    // Paused as soon as the first serial is done; stopped while paused.
    QList<services::CommissionRecord> records;
    QObject::connect(&commission, &services::CommissionNotifier::recordDone, &commission,
                     [this, &records](const services::CommissionRecord& record) {
                         records.append(record);
                         commission.pause();
                     });
    onStatus(QStringLiteral("Paused"), [this] { commission.stop(); });
    startSeries(QStringLiteral("1-3"), std::chrono::seconds(30));

    ASSERT_TRUE(ended());
    EXPECT_FALSE(*outcome);
    EXPECT_EQ(commission.state(), State::idle);
    EXPECT_EQ(commission.written(), 1);
    // The second serial ends as stopped, the third is never tried.
    ASSERT_EQ(records.size(), 2);
    const services::CommissionRecord& second = records[1];
    EXPECT_EQ(second.serial, QStringLiteral("2"));
    EXPECT_EQ(second.error, QStringLiteral("Stopped"));
    EXPECT_EQ(commission.done(), 2);
    EXPECT_EQ(commission.total(), 3);
}

}  // namespace
}  // namespace tagbench
