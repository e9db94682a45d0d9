// What the bridge publishes about a tag and when: UTC times whatever the host's zone, and no
// stand-in for a value the reader was not asked to report.

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "bridge_message.h"
#include "rfid/uhf_inventory_result.h"

namespace tagbench::cli {
namespace {

// The host's zone for the lifetime of one test.
class TimeZoneOverride {
public:
    explicit TimeZoneOverride(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneOverride() {
        ::unsetenv("TZ");
        ::tzset();
    }
};

TEST(BridgeMessageTest, TimesAreUtcWithMillisecondsInAnyZone) {
    const TimeZoneOverride newYork("America/New_York");
    // 11:23:05.120 in New York on a winter day is 16:23:05.120 UTC.
    const QDateTime local(QDate(2026, 12, 14), QTime(11, 23, 5, 120));
    ASSERT_EQ(local.offsetFromUtc(), -5 * 3600);
    EXPECT_EQ(bridgeTime(local), "2026-12-14T16:23:05.120Z");
    const QString now = bridgeTimeNow();
    EXPECT_TRUE(now.endsWith(QLatin1Char('Z'))) << now.toStdString();
    EXPECT_EQ(now.size(), 24) << now.toStdString();
    EXPECT_LE(
        std::abs(
            QDateTime::fromString(now, Qt::ISODateWithMs).secsTo(QDateTime::currentDateTimeUtc())),
        60);
}

TEST(BridgeMessageTest, ValuesTheReaderWasNotAskedForAreLeftOut) {
    const TimeZoneOverride newYork("America/New_York");
    rfid::UhfInventoryResult row(rfid::UhfTag{"E200", "", 0}, 2);
    row.timestamp = QDateTime(QDate(2026, 12, 14), QTime(11, 0, 0, 5));
    const struct {
        ReportedFields reported;
        QString tid;
        bool hasTid;
        bool hasRssi;
    } cases[] = {
        {{false, false}, "", false, false},
        // Asked for, but this tag gave none: still no empty text.
        {{true, false}, "", false, false},
        {{true, true}, "E280", true, true},
        // 0 dBm is a level like any other once the reader reports levels.
        {{false, true}, "E280", false, true},
    };
    for (const auto& entry : cases) {
        row.tag.tid = entry.tid;
        const nlohmann::json tag = nlohmann::json::parse(tagEntryJson(row, entry.reported));
        EXPECT_EQ(tag["epc"], "E200");
        EXPECT_EQ(tag.contains("tid"), entry.hasTid) << tag.dump();
        EXPECT_EQ(tag.contains("rssi"), entry.hasRssi) << tag.dump();
        if (entry.hasRssi) {
            EXPECT_EQ(tag["rssi"], 0) << tag.dump();
        }
        EXPECT_EQ(tag["timestamp"], "2026-12-14T16:00:00.005Z") << tag.dump();
        EXPECT_EQ(tag["count"], 1);
    }
}

TEST(BridgeMessageTest, EveryRunHasItsOwnId) {
    const QString first = newRunId();
    EXPECT_EQ(first.size(), 16);
    EXPECT_NE(first, newRunId());
}

}  // namespace
}  // namespace tagbench::cli
