// Which sightings become events: each tag once per interval with its first time, or each tag as
// it arrives after a whole interval unseen; both bounded.

#include <gtest/gtest.h>

#include "epcis_feed.h"
#include "support/qstring_printer.h"

namespace tagbench::cli {
namespace {

// A step of a scenario: a tag seen at a time (milliseconds), or the end of an interval (epc
// empty). `due` is what the feed hands out right after the step, as "EPC@ms" texts.
struct Step {
    const char* epc;
    int ms;
    std::vector<std::string> due;
};

std::vector<std::string> dueTexts(EpcisFeed& feed, const QDateTime& start) {
    std::vector<std::string> texts;
    for (const EpcisSighting& sighting : feed.takeReady()) {
        texts.push_back(sighting.epc.toStdString() + '@' +
                        std::to_string(start.msecsTo(sighting.time)));
    }
    return texts;
}

void run(EpcisPer per, const std::vector<Step>& steps, std::size_t limit = 100) {
    const std::unique_ptr<EpcisFeed> feed = makeEpcisFeed(per, limit);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (QByteArrayView(step.epc).isEmpty()) {
            feed->intervalEnded();
        } else {
            feed->observe(EpcisSighting{QString::fromUtf8(step.epc), start.addMSecs(step.ms)});
        }
        EXPECT_EQ(dueTexts(*feed, start), step.due) << "step " << i;
    }
}

TEST(EpcisFeedTest, AnIntervalGivesEachTagOnceWithItsFirstTimeWhenItEnds) {
    run(EpcisPer::interval, {
                                {"A", 10, {}},
                                {"B", 20, {}},
                                {"A", 30, {}},
                                {"", 0, {"A@10", "B@20"}},
                                {"", 0, {}},
                                {"A", 2500, {}},
                                {"", 0, {"A@2500"}},
                            });
}

TEST(EpcisFeedTest, ATagArrivesOnceUntilAWholeIntervalPassesWithoutIt) {
    run(EpcisPer::arrival, {
                               {"A", 10, {"A@10"}},
                               {"A", 20, {}},
                               {"B", 30, {"B@30"}},
                               {"", 0, {}},
                               // Seen again in the next interval: still there.
                               {"A", 1100, {}},
                               {"", 0, {}},
                               // B was missed through one whole interval; A through none yet.
                               {"", 0, {}},
                               {"B", 3100, {"B@3100"}},
                               {"A", 3200, {"A@3200"}},
                           });
}

TEST(EpcisFeedTest, PastItsLimitAFeedDropsNewTagsAndCountsThem) {
    for (const EpcisPer per : {EpcisPer::interval, EpcisPer::arrival}) {
        const std::unique_ptr<EpcisFeed> feed = makeEpcisFeed(per, 2);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const char* epc : {"A", "B", "C", "A", "D"}) {
            feed->observe(EpcisSighting{QString::fromUtf8(epc), now});
        }
        feed->intervalEnded();
        std::vector<QString> epcs;
        for (const EpcisSighting& sighting : feed->takeReady()) {
            epcs.push_back(sighting.epc);
        }
        EXPECT_EQ(epcs, (std::vector<QString>{"A", "B"}));
        EXPECT_EQ(feed->dropped(), 2u);
    }
}

}  // namespace
}  // namespace tagbench::cli
