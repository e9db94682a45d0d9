// Locating one tag, as the program wires it, against a simulated UHF reader whose tags have
// known levels: only the chosen EPC feeds the reading, the age grows once the tag is no longer
// seen, the switches locating changed are put back exactly, and a reader error or a cut link
// ends it in one line with nothing left running.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include "integration/services_sim_fixture.h"
#include "rfid/uhf_inventory_result.h"
#include "services/locate/locate_notifier.h"
#include "support/qstring_printer.h"

namespace tagbench::test {
namespace {

using Phase = services::LocateNotifier::Phase;

// Tags 0 and 4 sit at antenna 1 of the four-antenna model, the others elsewhere.
const QStringList kSim = {"--model", "KESTREL_LR", "--tags", "8",          "--rate",
                          "1000",    "--tag-rssi", "0:-40",  "--tag-rssi", "4:-70"};
constexpr double kLevel = -40.0;
constexpr double kNoise = 2.0;

class LocateSimTest : public ServicesSimTest {
protected:
    services::LocateNotifier& locate() { return *registry.locateProvider(); }

    // The EPCs at antenna 1 in population order (tag 0, then tag 4), from one inventory.
    QStringList epcsAtAntennaOne() {
        QCoro::waitFor(inventory().inventory());
        QStringList epcs;
        for (const rfid::InventoryResultPtr& row : inventory().results()) {
            epcs << static_cast<const rfid::UhfInventoryResult&>(*row).tag.epc;
        }
        return epcs;
    }

    int countOf(const QString& epc) {
        for (const rfid::InventoryResultPtr& row : inventory().results()) {
            if (row->tagKey() == epc) {
                return row->count;
            }
        }
        return 0;
    }

    // The switches as the reader has them now.
    rfid::UhfInvSettings readerSwitches() {
        const std::optional<rfid::UhfInvSettings> read = QCoro::waitFor(config().readInvSettings());
        EXPECT_TRUE(read);
        return read.value_or(rfid::UhfInvSettings{});
    }

    static QString text(const rfid::UhfInvSettings& s) { return s.toProtocolString(); }

    bool waitForPhase(Phase phase) {
        return waitUntil([this, phase] { return locate().phase() == phase; });
    }
};

TEST_F(LocateSimTest, OnlyTheChosenTagFeedsTheReadingWhileTheTableGoesOn) {
    ASSERT_TRUE(connectTo(kSim));
    const QStringList epcs = epcsAtAntennaOne();
    ASSERT_EQ(epcs.size(), 2);
    ASSERT_EQ(text(readerSwitches()), "0,0,0,0");

    QCoro::waitFor(locate().start(epcs[0]));
    ASSERT_EQ(locate().phase(), Phase::locating);
    EXPECT_TRUE(inventory().isContInventoryRunning());
    EXPECT_TRUE(config().withRssi());
    EXPECT_EQ(locate().epc(), epcs[0]);

    const int otherBefore = countOf(epcs[1]);
    ASSERT_TRUE(waitUntil([this] { return locate().sightings() >= 100; }));
    // The tag at -70 dBm is seen as often; had it leaked in, the mean would sit near -55.
    for (int sample = 0; sample < 10; ++sample) {
        const std::optional<double> rssi = locate().smoothedRssi();
        ASSERT_TRUE(rssi);
        EXPECT_NEAR(*rssi, kLevel, kNoise);
        const qint64 before = locate().sightings();
        ASSERT_TRUE(waitUntil([&] { return locate().sightings() > before; }));
    }
    EXPECT_EQ(locate().lastAntenna(), 1);
    ASSERT_TRUE(locate().lastSeenAgeMs());
    EXPECT_LT(*locate().lastSeenAgeMs(), 250);
    // The other tag still merges into the table.
    EXPECT_GT(countOf(epcs[1]), otherBefore + 50);

    QCoro::waitFor(locate().stop());
    EXPECT_EQ(locate().phase(), Phase::idle);
    EXPECT_FALSE(inventory().isContInventoryRunning());
    EXPECT_FALSE(inventory().rfOn());
    EXPECT_TRUE(inventory().inventoryEnabled());
    EXPECT_FALSE(config().withRssi());
    EXPECT_EQ(text(readerSwitches()), "0,0,0,0");
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST_F(LocateSimTest, PutsBackExactlyTheSwitchesItChanged) {
    ASSERT_TRUE(connectTo(kSim));
    const QStringList epcs = epcsAtAntennaOne();
    ASSERT_EQ(epcs.size(), 2);
    // "before" switches -> what locating runs with; each must come back as it was.
    const struct {
        rfid::UhfInvSettings before;
        const char* locating;
    } cases[] = {
        {{true, false, false, false}, "0,1,0,0"},  // only-new-tags would report the tag once
        {{false, true, true, true}, "0,1,1,1"},    // nothing to change: TID and FS stay
        {{true, false, true, false}, "0,1,1,0"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(QCoro::waitFor(config().writeInvSettings(c.before)));
        QCoro::waitFor(locate().start(epcs[0]));
        ASSERT_EQ(locate().phase(), Phase::locating) << text(c.before).toStdString();
        EXPECT_EQ(text(*config().invSettings()), c.locating);
        // With only-new-tags off the tag keeps being reported, round after round.
        ASSERT_TRUE(waitUntil([this] { return locate().sightings() >= 20; }))
            << text(c.before).toStdString();
        QCoro::waitFor(locate().stop());
        EXPECT_EQ(locate().phase(), Phase::idle);
        EXPECT_EQ(text(readerSwitches()), text(c.before));
        EXPECT_EQ(text(*config().invSettings()), text(c.before));
    }
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST_F(LocateSimTest, TheAgeGrowsOnceTheTagIsNoLongerSeen) {
    ASSERT_TRUE(connectTo(kSim));
    const QStringList epcs = epcsAtAntennaOne();
    ASSERT_EQ(epcs.size(), 2);

    // An EPC nobody answers to: nothing to show, while the table fills as usual.
    const QString absent = QStringLiteral("3034FFFFFFFFFFFFFFFFFFFF");
    QCoro::waitFor(locate().start(absent));
    ASSERT_EQ(locate().phase(), Phase::locating);
    const int seen = countOf(epcs[0]);
    ASSERT_TRUE(waitUntil([&] { return countOf(epcs[0]) > seen + 50; }));
    EXPECT_EQ(locate().sightings(), 0);
    EXPECT_EQ(locate().lastSeenAgeMs(), std::nullopt);
    EXPECT_EQ(locate().smoothedRssi(), std::nullopt);
    QCoro::waitFor(locate().stop());

    // The chosen tag leaves the field: the reader turns to antenna 3, where other tags answer.
    QCoro::waitFor(locate().start(epcs[0]));
    ASSERT_TRUE(waitUntil([this] { return locate().sightings() >= 20; }));
    QCoro::waitFor(config().toggleAntenna(2));
    const qint64 sightings = locate().sightings();
    ASSERT_TRUE(waitUntil([this] { return locate().lastSeenAgeMs().value_or(0) >= 600; }));
    const qint64 firstAge = *locate().lastSeenAgeMs();
    ASSERT_TRUE(waitUntil([&] { return *locate().lastSeenAgeMs() >= firstAge + 100; }));
    // At most the round under way when the antenna changed still named it.
    EXPECT_LE(locate().sightings(), sightings + 1);
    EXPECT_EQ(locate().smoothedRssi(), std::nullopt);
    EXPECT_EQ(locate().lastAntenna(), 1);
    EXPECT_TRUE(inventory().isContInventoryRunning());
    QCoro::waitFor(locate().stop());
    EXPECT_EQ(text(readerSwitches()), "0,0,0,0");
    EXPECT_EQ(takeMessages(), QStringList());
}

TEST_F(LocateSimTest, ClosedWhileStartingItWindsBackWithoutLeavingAnythingRunning) {
    ASSERT_TRUE(connectTo(kSim));
    const QStringList epcs = epcsAtAntennaOne();
    ASSERT_EQ(epcs.size(), 2);

    // The view closed while the switches are still being read: the start goes on to a point
    // where it can be undone, then undoes everything.
    QCoro::Task<void> starting = locate().start(epcs[0]);
    ASSERT_EQ(locate().phase(), Phase::starting);
    QCoro::waitFor(locate().stop());
    QCoro::waitFor(std::move(starting));
    ASSERT_TRUE(waitForPhase(Phase::idle));
    EXPECT_FALSE(inventory().isContInventoryRunning());
    EXPECT_FALSE(inventory().rfOn());
    EXPECT_TRUE(inventory().inventoryEnabled());
    EXPECT_EQ(text(readerSwitches()), "0,0,0,0");
    EXPECT_EQ(takeMessages(), QStringList());

    // Locating works again afterwards.
    QCoro::waitFor(locate().start(epcs[0]));
    EXPECT_EQ(locate().phase(), Phase::locating);
    ASSERT_TRUE(waitUntil([this] { return locate().sightings() >= 20; }));
    QCoro::waitFor(locate().stop());
    EXPECT_EQ(text(readerSwitches()), "0,0,0,0");
}

TEST_F(LocateSimTest, ACutLinkEndsLocatingAtOnceWithOneLine) {
    ASSERT_TRUE(connectTo(kSim));
    const QStringList epcs = epcsAtAntennaOne();
    ASSERT_EQ(epcs.size(), 2);
    QCoro::waitFor(locate().start(epcs[0]));
    ASSERT_TRUE(waitUntil([this] { return locate().sightings() >= 20; }));

    sim.stop();
    ASSERT_TRUE(waitForPhase(Phase::idle));
    ASSERT_TRUE(waitUntil([this] {
        return connector().connectionState() == services::DeviceConnectionState::disconnected;
    }));
    EXPECT_FALSE(inventory().isContInventoryRunning());
    EXPECT_FALSE(inventory().rfOn());
    EXPECT_TRUE(locate().epc().isEmpty());
    // The connector's own line for a link closed under it, and nothing from locating.
    EXPECT_EQ(takeMessages(), QStringList{"error: A connection error occurred. Disconnecting..."});
    // Nothing is left listening or waiting: stopping again does nothing and says nothing.
    QCoro::waitFor(locate().stop());
    EXPECT_EQ(locate().phase(), Phase::idle);
    EXPECT_EQ(takeMessages(), QStringList());
}

struct ReaderError {
    const char* failing;
    const char* message;
    const char* switchesAfter;
};

class LocateReaderErrorTest : public LocateSimTest,
                              public ::testing::WithParamInterface<ReaderError> {};

TEST_P(LocateReaderErrorTest, EndsIdleWithOneLineAndTheSwitchesAsTheyWere) {
    QStringList arguments = kSim;
    arguments << "--fail" << GetParam().failing;
    ASSERT_TRUE(connectTo(arguments));
    const QStringList epcs = epcsAtAntennaOne();
    ASSERT_EQ(epcs.size(), 2);

    QSignalSpy phases(&locate(), &services::LocateNotifier::changed);
    QCoro::waitFor(locate().start(epcs[0]));
    EXPECT_EQ(locate().phase(), Phase::idle);
    EXPECT_GE(phases.count(), 2);  // it did begin, and it ended
    EXPECT_FALSE(inventory().isContInventoryRunning());
    EXPECT_FALSE(inventory().rfOn());
    EXPECT_TRUE(inventory().inventoryEnabled());
    EXPECT_EQ(takeMessages(), QStringList{QString::fromLatin1(GetParam().message)});
    EXPECT_EQ(text(readerSwitches()), GetParam().switchesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LocateReaderErrorTest,
    ::testing::Values(ReaderError{"AT+CINV", "error: Failed to start cont. inventory", "0,0,0,0"},
                      ReaderError{"AT+INVS=", "error: Failed to change inventory settings",
                                  "0,0,0,0"}));

}  // namespace
}  // namespace tagbench::test
