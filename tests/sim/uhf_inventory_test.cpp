// UHF inventories: line layouts shaped by the switches, antennas, cycle ends, report lines, the
// tag population and the pace of continuous inventories.

#include <QRegularExpression>
#include <QSet>
#include <optional>

#include "sim_process.h"

using namespace tagbench::simtest;

namespace {

// The non-capturing group makes both anchors hold for the whole pattern. Without it, a pattern
// such as "a|b" would become "^a|b$" and accept text that only starts with a or only ends with b.
bool matches(const QByteArray& text, const QString& pattern) {
    return QRegularExpression(QStringLiteral("^(?:%1)$").arg(pattern))
        .match(QString::fromLatin1(text))
        .hasMatch();
}

const QString kEpc = QStringLiteral("[0-9A-F]{24}");
const QString kTid = QStringLiteral("E280[0-9A-F]{20}");
const QString kRssi = QStringLiteral("-[0-9]{1,3}");

// One value for AT+INVS and the pattern that a tag line's data must then match in full.
struct Layout {
    const char* switches;
    QString tagLine;
};

class InventoryLayout : public ::testing::TestWithParam<Layout> {};

// The switches are sent once and have to hold for the single, multiplexed, report and continuous
// inventories that follow in the same session.
TEST_P(InventoryLayout, SwitchesShapeEveryKindOfTagLine) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_LR", "--tags", "8"}));
    ASSERT_EQ(s.client.command(QByteArray("AT+INVS=") + GetParam().switches).value(0), "OK");
    const QString tag = GetParam().tagLine;

    const QList<QByteArray> single = dataOf(s.client.command("AT+INV"), "+INV");
    // The eight tags are spread over four antennas and AT+INV reads only the selected one, hence 8
    // / 4 = 2 lines.
    ASSERT_EQ(single.size(), 2);
    for (const QByteArray& line : single) {
        EXPECT_TRUE(matches(line, tag)) << line.constData();
    }

    const QList<QByteArray> mux = dataOf(s.client.command("AT+MINV"), "+MINV");
    int tags = 0;
    for (const QByteArray& line : mux) {
        // Lines in angle brackets, such as cycle ends, are markers and not tags. What remains must
        // add up to 4 antennas with 2 tags each.
        if (!line.contains('<')) {
            ++tags;
            EXPECT_TRUE(matches(line, tag)) << line.constData();
        }
    }
    EXPECT_EQ(tags, 8);

    // Report lines carry the antenna as their last field.
    const QList<QByteArray> report = dataOf(s.client.command("AT+INVR=0"), "+INVR");
    ASSERT_EQ(report.size(), 8);
    for (const QByteArray& line : report) {
        // The switches leave the antenna field alone, so it is simply added to the layout's own
        // pattern.
        EXPECT_TRUE(matches(line, tag + QStringLiteral(",[1-4]"))) << line.constData();
    }

    ASSERT_EQ(s.client.command("AT+CINV").value(0), "OK");
    const QList<QByteArray> stream = s.client.until(
        [](const QByteArray& line) { return line.startsWith("+CINV: ") && !line.contains('<'); });
    // until() puts the line that satisfied the predicate last. The 7 is the length of "+CINV: ",
    // which leaves the data part.
    EXPECT_TRUE(matches(stream.last().mid(7), tag)) << stream.last().constData();
    s.client.send("AT+BINV");
    s.client.until([](const QByteArray& line) { return line == "OK"; });
}

// The second switch adds the RSSI and the third the TID, yet the TID comes first in the line when
// both are on. The last case also turns on the first switch, and the counts above stay the same:
// tags already listed by AT+INV have to appear again in AT+MINV and in the report.
INSTANTIATE_TEST_SUITE_P(Switches, InventoryLayout,
                         ::testing::Values(Layout{"0,0,0,0", kEpc},
                                           Layout{"0,1,0,0", kEpc + "," + kRssi},
                                           Layout{"0,0,1,0", kEpc + "," + kTid},
                                           Layout{"1,1,1,1", kEpc + "," + kTid + "," + kRssi}));

// Takes the first field of each tag line, so it works for every layout used here, with or without
// further fields. Marker lines are skipped, and an inventory without tags gives an empty list.
QList<QByteArray> epcs(const QList<QByteArray>& data) {
    QList<QByteArray> found;
    for (const QByteArray& line : data) {
        if (!line.contains('<')) {
            found.append(line.split(',').first());
        }
    }
    return found;
}

// The single inventories come first because their results, stored at index antenna - 1, are the
// expected values for the multiplexed run and the report.
TEST(UhfInventory, AntennasSplitThePopulationAndMuxFollowsTheSequence) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_LR", "--tags", "8"}));
    QList<QList<QByteArray>> perAntenna;
    QSet<QByteArray> all;
    for (int antenna = 1; antenna <= 4; ++antenna) {
        ASSERT_EQ(s.client.command("AT+ANT=" + QByteArray::number(antenna)).value(0), "OK");
        perAntenna.append(epcs(dataOf(s.client.command("AT+INV"), "+INV")));
        EXPECT_EQ(perAntenna.last().size(), 2);
        for (const QByteArray& epc : perAntenna.last()) {
            all.insert(epc);
        }
    }
    // Four lists of two tags give eight different EPCs only if no tag is seen by two antennas.
    EXPECT_EQ(all.size(), 8);

    // Each cycle end names its antenna and closes exactly that antenna's tags.
    ASSERT_EQ(s.client.command("AT+MUX=3,1").value(0), "OK");
    const QList<QByteArray> mux = dataOf(s.client.command("AT+MINV"), "+MINV");
    // For the sequence 3,1 the rows are those of index 2, then those of index 0, each group
    // followed by its own cycle end. Comparing whole lists also fixes the order of the tags within
    // an antenna.
    const QList<QByteArray> expected = {perAntenna[2][0],          perAntenna[2][1],
                                        "<ROUND FINISHED, ANT=3>", perAntenna[0][0],
                                        perAntenna[0][1],          "<ROUND FINISHED, ANT=1>"};
    EXPECT_EQ(mux, expected);

    // The report names each tag's antenna.
    for (const QByteArray& line : dataOf(s.client.command("AT+INVR=0"), "+INVR")) {
        const QList<QByteArray> fields = line.split(',');
        // The last field is the antenna counted from 1, so a line ending in ",3" is looked up in
        // perAntenna[2].
        EXPECT_TRUE(perAntenna[fields.last().toInt() - 1].contains(fields.first()))
            << line.constData();
    }
}

// The RSSI field of the one tag line whose EPC is `epc`, or nothing.
std::optional<int> rssiIn(const QList<QByteArray>& data, const QByteArray& epc) {
    for (const QByteArray& line : data) {
        const QList<QByteArray> fields = line.split(',');
        // Two fields means the layout "EPC,RSSI", so AT+INVS=0,1,0,0 must be in force. A cycle end
        // also splits into two fields at its comma, but its first part never equals an EPC.
        if (fields.size() == 2 && fields[0] == epc) {
            return fields[1].toInt();
        }
    }
    return std::nullopt;
}

TEST(UhfInventory, TagRssiSetsAChosenTagsLevelUnderPowerAndNoise) {
    SimSession s;
    // Tags 0 and 4 sit at antenna 1, tag 2 at antenna 3; tag 4 keeps its level from the seed.
    ASSERT_TRUE(s.open(
        {"--model", "KESTREL_LR", "--tags", "8", "--tag-rssi", "0:-30", "--tag-rssi", "2:-90"}));
    ASSERT_EQ(s.client.command("AT+INVS=0,1,0,0").value(0), "OK");
    // The test relies on the inventory listing tags in population order: first[0] is taken as tag
    // 0, first[1] as tag 4 and, below, third[0] as tag 2.
    const QList<QByteArray> first = epcs(dataOf(s.client.command("AT+INV"), "+INV"));
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(s.client.command("AT+ANT=3").value(0), "OK");
    const QList<QByteArray> third = epcs(dataOf(s.client.command("AT+INV"), "+INV"));
    ASSERT_EQ(third.size(), 2);
    ASSERT_EQ(s.client.command("AT+ANT=1").value(0), "OK");

    // Selects the antenna anew for each reading, because the cases alternate between 1 and 3 and
    // the selection stays in the simulator between commands.
    const auto rssiAt = [&s](int antenna, const QByteArray& epc) {
        EXPECT_EQ(s.client.command("AT+ANT=" + QByteArray::number(antenna)).value(0), "OK");
        return rssiIn(dataOf(s.client.command("AT+INV"), "+INV"), epc);
    };
    // The bounds are inclusive and allow 2 dB of noise either way. Tag 0 is set to -30, so full
    // power gives -32 to -28; with antenna 1 lowered from 30 to 20 the centre moves to -40, giving
    // -42 to -38. Tag 2 stays around -90 in both power settings, since antenna 3 keeps its 30.
    struct Case {
        QByteArray power;
        int antenna;
        QByteArray epc;
        int low;
        int high;
    };
    // Full power: the level within the noise. Ten steps less on antenna 1: ten dB weaker there.
    const Case cases[] = {
        {"AT+PWR=30,30,30,30", 1, first[0], -32, -28},
        {"AT+PWR=30,30,30,30", 3, third[0], -92, -88},
        {"AT+PWR=20,30,30,30", 1, first[0], -42, -38},
        {"AT+PWR=20,30,30,30", 3, third[0], -92, -88},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(s.client.command(c.power).value(0), "OK");
        // The noise can differ from reading to reading, so a single one could fall within the
        // bounds by luck.
        for (int round = 0; round < 20; ++round) {
            const std::optional<int> rssi = rssiAt(c.antenna, c.epc);
            ASSERT_TRUE(rssi) << c.epc.constData();
            EXPECT_GE(*rssi, c.low) << c.power.constData() << " antenna " << c.antenna;
            EXPECT_LE(*rssi, c.high) << c.power.constData() << " antenna " << c.antenna;
        }
    }
    // The other tag of antenna 1 keeps the seed's range.
    const std::optional<int> other = rssiAt(1, first[1]);
    ASSERT_TRUE(other);
    // Comes to -50. Antenna 1 is still at power 20 from the last case, which takes 10 off the seed
    // range's upper end of -42, and the noise may add 2. Reordering the cases would change this
    // bound.
    EXPECT_LE(*other, -42 - 10 + 2);
}

// Tags of the population from `first` on, `count` of them, wrapping at its end.
QList<QByteArray> window(const QList<QByteArray>& all, int first, int count) {
    QList<QByteArray> tags;
    for (int i = 0; i < count; ++i) {
        tags.append(all[(first + i) % all.size()]);
    }
    return tags;
}

TEST(UhfInventory, AMovingFieldWalksThroughThePopulationRoundByRound) {
    QList<QByteArray> all;
    {
        SimSession whole;
        ASSERT_TRUE(whole.open({"--model", "VXG2", "--tags", "10"}));
        all = epcs(dataOf(whole.client.command("AT+INV"), "+INV"));
        ASSERT_EQ(all.size(), 10);
    }
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "VXG2", "--tags", "10", "--field", "4", "--rate", "4000"}));
    // Single inventories: four tags each, the next four every time, wrapping at the end.
    for (const int first : {0, 4, 8}) {
        EXPECT_EQ(epcs(dataOf(s.client.command("AT+INV"), "+INV")), window(all, first, 4))
            << "from tag " << first;
    }
    // The report sees the field of its round, a mux inventory the next one.
    const QList<QByteArray> report = epcs(dataOf(s.client.command("AT+INVR=0"), "+INVR"));
    EXPECT_EQ(QSet<QByteArray>(report.begin(), report.end()),
              QSet<QByteArray>(all.begin() + 2, all.begin() + 6));
    const QList<QByteArray> mux = epcs(dataOf(s.client.command("AT+MINV"), "+MINV"));
    EXPECT_EQ(mux, window(all, 6, 4));

    // A continuous inventory goes on from there, one round per field.
    ASSERT_EQ(s.client.command("AT+CINV").value(0), "OK");
    for (const int first : {0, 4, 8}) {
        const QList<QByteArray> round = s.client.until(
            [](const QByteArray& line) { return line.startsWith("+CINV: <ROUND FINISHED"); });
        EXPECT_EQ(epcs(dataOf(round, "+CINV")), window(all, first, 4)) << "from tag " << first;
    }
    s.client.send("AT+BINV");
    s.client.until([](const QByteArray& line) { return line == "OK"; });
}

// An empty field is a normal result: the commands still end with "OK". In the multiplexed run each
// of the two antennas says so for itself and still closes its round. Whole answers are compared,
// so an additional line fails the test too.
TEST(UhfInventory, NoTagsIsSaidEverywhere) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_FL", "--tags", "0"}));
    EXPECT_EQ(s.client.command("AT+INV"), (QList<QByteArray>{"+INV: <NO TAGS FOUND>", "OK"}));
    EXPECT_EQ(
        s.client.command("AT+MINV"),
        (QList<QByteArray>{"+MINV: <NO TAGS FOUND>", "+MINV: <ROUND FINISHED, ANT=1>",
                           "+MINV: <NO TAGS FOUND>", "+MINV: <ROUND FINISHED, ANT=2>", "OK"}));
    EXPECT_EQ(s.client.command("AT+INVR=0"), (QList<QByteArray>{"+INVR: <NO TAGS FOUND>", "OK"}));
}

TEST(UhfInventory, SeedMakesThePopulationReproducible) {
    // Every call starts a simulator process of its own and ends it on return, so equal results can
    // only come from the seed. The check on open() is an EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    const auto population = [](const char* seed) {
        SimSession s;
        EXPECT_TRUE(s.open({"--model", "VXG2", "--tags", "5", "--seed", seed}));
        return epcs(dataOf(s.client.command("AT+INV"), "+INV"));
    };
    const QList<QByteArray> first = population("11");
    EXPECT_EQ(first.size(), 5);
    // A set drops duplicates, so a size of 5 shows that the EPCs within one population differ.
    EXPECT_EQ(QSet<QByteArray>(first.begin(), first.end()).size(), 5);
    EXPECT_EQ(population("11"), first);
    EXPECT_NE(population("12"), first);
}

TEST(UhfInventory, ReportWindowDelaysTheAnswer) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "VXG2", "--tags", "2"}));
    QElapsedTimer clock;
    // Started before the command is sent, so the measured time covers the whole window of 100 ms.
    // Only a lower bound is checked, as process scheduling may add any amount.
    clock.start();
    EXPECT_EQ(s.client.command("AT+INVR=100").last(), "OK");
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_EQ(s.client.command("AT+INVR=10001").last(), "ERROR");
}

// Reads a running continuous inventory for windowMs after its first cycle end.
struct Observation {
    int cycleEnds = 0;
    int sightings = 0;
    QList<QByteArray> antennas;  // of the cycle ends, in order
    // The time really spent, not windowMs: the last wait for a line can run past the window, and
    // rates are computed from this value.
    double seconds = 0;
};

// Skips everything up to the first cycle end, so that counting starts at a round's boundary and
// the start-up of the inventory does not distort the rate. If the stream dries up, the loop ends
// after kWaitMs and returns what was counted so far.
Observation observe(LineClient& client, const QByteArray& prefix, int windowMs) {
    Observation seen;
    client.until([&](const QByteArray& line) { return line.contains("ROUND FINISHED"); });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < windowMs) {
        const auto line = client.nextLine(kWaitMs);
        if (!line) {
            break;
        }
        // Answers to other commands and lines of another inventory type may lie in between; they
        // count neither as cycle ends nor as sightings.
        if (!line->startsWith(prefix)) {
            continue;
        }
        if (line->contains("ROUND FINISHED")) {
            ++seen.cycleEnds;
            // From "<ROUND FINISHED, ANT=2>" the part after the last '=' is "2>", and chopping one
            // character leaves "2".
            seen.antennas.append(line->mid(line->lastIndexOf('=') + 1).chopped(1));
        } else {
            ++seen.sightings;
        }
    }
    seen.seconds = clock.elapsed() / 1000.0;
    return seen;
}

struct Pace {
    const char* tags;  // on KESTREL_LR: tags / 4 per antenna
    // Sightings per second, passed to the simulator as --rate.
    int rate;
    // Must agree with tags: 12 tags on four antennas make 3 per round, because AT+CINV stays on
    // one antenna.
    int tagsPerRound;
};

class ContinuousPace : public ::testing::TestWithParam<Pace> {};

TEST_P(ContinuousPace, CycleEndsComeAtTheRequestedRate) {
    const Pace& p = GetParam();
    SimSession s;
    ASSERT_TRUE(
        s.open({"--model", "KESTREL_LR", "--tags", p.tags, "--rate", QString::number(p.rate)}));
    ASSERT_EQ(s.client.command("AT+INVS=0,0,0,1").value(0), "OK");
    ASSERT_EQ(s.client.command("AT+CINV").value(0), "OK");
    const Observation seen = observe(s.client, "+CINV: ", 400);
    // An empty round costs as much as one sighting.
    const double cyclesPerSecond = double(p.rate) / std::max(1, p.tagsPerRound);
    const double measured = seen.cycleEnds / seen.seconds;
    // For 1500 sightings a second and 3 tags a round, 500 cycles a second are expected and 300 to
    // 700 accepted. The wide margin absorbs scheduling delays in a window of only 400 ms.
    EXPECT_GT(measured, cyclesPerSecond * 0.6) << seen.cycleEnds << " in " << seen.seconds;
    EXPECT_LT(measured, cyclesPerSecond * 1.4) << seen.cycleEnds << " in " << seen.seconds;
    // The window can end in the middle of a round, so the sightings may be off by one round and
    // one more: by 4 with three tags. With no tags at most 1 is allowed, so an empty round must
    // not print a line of its own besides the cycle end.
    EXPECT_NEAR(seen.sightings, seen.cycleEnds * p.tagsPerRound, p.tagsPerRound + 1.0);
    for (const QByteArray& antenna : seen.antennas) {
        ASSERT_EQ(antenna, "1");
    }
}

// Both cases come to 500 cycles a second, one through empty rounds (500 / 1) and one through
// rounds of three tags (1500 / 3).
INSTANTIATE_TEST_SUITE_P(Rates, ContinuousPace,
                         ::testing::Values(Pace{"0", 500, 0}, Pace{"12", 1500, 3}));

// Four tags on four antennas leave one per round, so every sighting comes with a cycle end and the
// client has to read about two lines per sighting. At least 14000 sightings a second must get
// through.
TEST(ContinuousInventory, TwentyThousandSightingsASecondLeaveTheReaderResponsive) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_LR", "--tags", "4", "--rate", "20000"}));
    ASSERT_EQ(s.client.command("AT+INVS=0,1,1,1").value(0), "OK");
    ASSERT_EQ(s.client.command("AT+CINV").value(0), "OK");
    const Observation seen = observe(s.client, "+CINV: ", 500);
    EXPECT_GT(seen.sightings / seen.seconds, 20000 * 0.7)
        << seen.sightings << " in " << seen.seconds;

    // A command sent into the stream is answered promptly.
    QElapsedTimer clock;
    clock.start();
    s.client.send("AT+ANT?");
    // Stream lines that were sent before the answer have to be read first, so the time measured
    // includes working through that backlog.
    s.client.until([](const QByteArray& line) { return line == "+ANT: 1"; });
    EXPECT_LT(clock.elapsed(), 1000);
    s.client.send("AT+BINV");
    s.client.until([](const QByteArray& line) { return line == "OK"; });
}

TEST(ContinuousInventory, MuxRunsThroughTheSequenceAndFollowsChanges) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_LR", "--tags", "4", "--rate", "2000"}));
    ASSERT_EQ(s.client.command("AT+MUX=2,4").value(0), "OK");
    ASSERT_EQ(s.client.command("AT+CMINV").value(0), "OK");
    const Observation seen = observe(s.client, "+CMINV: ", 100);
    // Without enough cycle ends the loop below would compare nothing and pass.
    ASSERT_GE(seen.antennas.size(), 4);
    for (int i = 1; i < seen.antennas.size(); ++i) {
        // With the sequence 2,4 the antennas must alternate, so no two neighbouring cycle ends are
        // alike. The set check afterwards makes sure that both take part and no other does.
        EXPECT_NE(seen.antennas[i], seen.antennas[i - 1]);
    }
    EXPECT_EQ(QSet<QByteArray>(seen.antennas.begin(), seen.antennas.end()),
              (QSet<QByteArray>{"2", "4"}));

    // A new sequence applies from the next rounds on.
    s.client.send("AT+MUX=3");
    s.client.until([](const QByteArray& line) { return line == "OK"; });
    // Rounds of the old sequence may still finish after the "OK". Waiting for the first end on
    // antenna 3 lets them pass before the strict check starts.
    s.client.until([](const QByteArray& line) { return line.endsWith("ANT=3>"); });
    const Observation after = observe(s.client, "+CMINV: ", 50);
    for (const QByteArray& antenna : after.antennas) {
        EXPECT_EQ(antenna, "3");
    }
}

TEST(ContinuousInventory, OnlyNewTagsReportsEachTagOnce) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "VXG2", "--tags", "3", "--rate", "3000"}));
    ASSERT_EQ(s.client.command("AT+INVS=1,0,0,1").value(0), "OK");
    ASSERT_EQ(s.client.command("AT+CINV").value(0), "OK");
    const QList<QByteArray> lines =
        s.client.until([](const QByteArray& line) { return line.contains("ROUND FINISHED"); });
    // Three tags and the cycle end. The "OK" of AT+CINV is not among them, since command() has
    // already taken it.
    EXPECT_EQ(lines.size(), 4);
    const Observation later = observe(s.client, "+CINV: ", 100);
    // Shows that the inventory is still running; a stopped one would also have no sightings.
    EXPECT_GT(later.cycleEnds, 10);
    EXPECT_EQ(later.sightings, 0);
}

TEST(ContinuousInventory, ReportRowsCarryTheirAntennaAndPlainCycleEnds) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_FL", "--tags", "2", "--rate", "1000"}));
    ASSERT_EQ(s.client.command("AT+CINVR").value(0), "OK");
    const QList<QByteArray> lines =
        s.client.until([](const QByteArray& line) { return line.endsWith("ANT=2>"); });
    EXPECT_EQ(lines.last(), "+CINV: <ROUND FINISHED, ANT=2>");
    // Two tags on two antennas make one row per round, so the line just before antenna 2's end
    // must be its row. Rows start with "+CINVR", while the cycle ends keep the "+CINV" prefix.
    EXPECT_TRUE(matches(lines.value(lines.size() - 2), "\\+CINVR: " + kEpc + ",2"))
        << lines.value(lines.size() - 2).constData();
    // A plain stop ends a report run as well.
    s.client.send("AT+BINV");
    s.client.until([](const QByteArray& line) { return line == "OK"; });
    // Expects "OK" alone, so any row still arriving after the stop would fail here.
    EXPECT_EQ(s.client.command("AT"), QList<QByteArray>{"OK"});
}

TEST(ContinuousInventory, OtherInventoriesWaitUntilItIsStopped) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_LR", "--tags", "0", "--rate", "100"}));
    ASSERT_EQ(s.client.command("AT+CINV").value(0), "OK");
    for (const QByteArray command : {"AT+INV", "AT+MINV", "AT+INVR=0", "AT+CINV", "AT+CMINV"}) {
        // Uses send() and until() because until() has one time limit for the whole wait. command()
        // starts its limit again with each line, and the running stream would keep it going if the
        // answer never came.
        s.client.send(command);
        const QList<QByteArray> answer =
            s.client.until([](const QByteArray& line) { return line == "OK" || line == "ERROR"; });
        EXPECT_EQ(answer.last(), "ERROR") << command.constData();
    }
    // BINVR leaves a plain continuous inventory running; BINV stops it, and may be repeated.
    s.client.send("AT+BINVR");
    s.client.until([](const QByteArray& line) { return line == "OK"; });
    // A cycle end read after the "OK" of AT+BINVR proves that the inventory was not stopped by it.
    s.client.until([](const QByteArray& line) { return line.contains("ROUND FINISHED"); });
    s.client.send("AT+BINV");
    s.client.until([](const QByteArray& line) { return line == "OK"; });
    EXPECT_EQ(s.client.command("AT+BINV"), QList<QByteArray>{"OK"});
    EXPECT_EQ(s.client.command("AT+INV"), (QList<QByteArray>{"+INV: <NO TAGS FOUND>", "OK"}));
}

}  // namespace
