// Store and forward through outages and kills: a spool past its bound delivers the newest batches
// in order and counts the rest, and a broker and a bridge killed at seeded moments (counted in
// messages received) lose nothing the spool held; only a killed broker loses what it had taken
// and not yet handed on. Every batch is told by its run id and sequence.

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "integration/bridge_process.h"
#include "sim/sim_process.h"
#include "support/mqtt_broker.h"

namespace tagbench {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using bridgetest::BridgeProcess;
using bridgetest::spooled;
using mqtttest::MosquittoBroker;
using mqtttest::MqttSubscriber;
using mqtttest::ReceivedMessage;

constexpr auto kArrival = 20s;
const std::string kTags = "tb/dock/tags";
const std::string kStatus = "tb/dock/status";
const std::string kDropped = "tb/dock/dropped";

// Everything queued for a subscriber that is away goes out to it the moment it is back, so that
// a broker killed after the subscriber has seen its messages holds nothing it acknowledged to the
// bridge and did not hand on.
const QStringList kBrokerOptions{QStringLiteral("max_queued_messages 0"),
                                 QStringLiteral("max_inflight_messages 0")};

Json parse(const ReceivedMessage& message) {
    return Json::parse(message.payload, nullptr, false);
}

std::size_t countOn(const std::vector<ReceivedMessage>& messages, const std::string& topic) {
    return std::size_t(std::count_if(messages.begin(), messages.end(),
                                     [&](const ReceivedMessage& m) { return m.topic == topic; }));
}

Json lastStatus(const std::vector<ReceivedMessage>& messages) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->topic == kStatus) {
            return Json::parse(it->payload, nullptr, false);
        }
    }
    return Json();
}

std::uint64_t droppedNotices(const std::vector<ReceivedMessage>& messages) {
    std::uint64_t total = 0;
    for (const ReceivedMessage& message : messages) {
        if (message.topic == kDropped) {
            total += parse(message)["dropped"].get<std::uint64_t>();
        }
    }
    return total;
}

// One tag message as it arrived: where in the stream, and which batch of which run.
struct Arrival {
    std::size_t index;
    int connection;
    std::string runId;
    std::uint64_t sequence;
    std::string payload;
};

std::vector<Arrival> arrivals(const std::vector<ReceivedMessage>& messages) {
    std::vector<Arrival> result;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].topic != kTags) {
            continue;
        }
        const Json batch = parse(messages[i]);
        result.push_back(Arrival{i, messages[i].connection, batch["runId"], batch["sequence"],
                                 messages[i].payload});
        // One tag seen once per round: a batch is one sighting, so batches and sightings count
        // alike.
        int sightings = 0;
        for (const Json& tag : batch["tags"]) {
            sightings += tag["count"].get<int>();
        }
        EXPECT_EQ(sightings, 1) << messages[i].payload;
    }
    return result;
}

class BridgeRestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(broker.start(kBrokerOptions)) << broker.error().toStdString();
        // The subscriber's session is written to the broker's persistence file by a clean stop,
        // so it is there again after every kill: what the bridge publishes while the subscriber
        // reconnects is queued for it.
        ASSERT_TRUE(subscriber.subscribe(broker.port(), "tb/dock/#"));
        broker.stop();
        ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "1", "--rate", "300"}));
    }

    Json config(Json spool) {
        spool["dir"] = spoolDir.path().toStdString();
        return Json{{"broker",
                     {{"host", "127.0.0.1"},
                      {"port", broker.port()},
                      {"prefix", "tb"},
                      {"qos", 1},
                      {"heartbeat", 1},
                      {"clientId", "bridge-restart-test"}}},
                    {"spool", spool},
                    {"readers", Json::array({{{"name", "dock"},
                                              {"tcp", "127.0.0.1:" + std::to_string(dock.port())},
                                              {"inventory", "continuous"}}})}};
    }

    // Once the bridge tells after the message at `from` that its reader runs: stops the
    // inventory and waits until the bridge has nothing left to send and every dropped count is
    // told; the status then.
    Json settle(BridgeProcess& bridge, std::size_t from) {
        const bool running = subscriber.waitFor(
            [&](const std::vector<ReceivedMessage>& messages) {
                for (std::size_t i = from; i < messages.size(); ++i) {
                    if (messages[i].topic == kStatus) {
                        const Json status = parse(messages[i]);
                        if (status["state"] == "connected" && status["running"] == true) {
                            return true;
                        }
                    }
                }
                return false;
            },
            kArrival);
        EXPECT_TRUE(running) << bridge.stop().toStdString();
        EXPECT_TRUE(
            subscriber.publish("tb/dock/cmd", Json{{"id", "settle"}, {"command", "stop"}}.dump()));
        Json settled;
        const bool done = subscriber.waitFor(
            [&](const std::vector<ReceivedMessage>& messages) {
                settled = lastStatus(messages);
                return settled.is_object() && settled["running"] == false &&
                       settled["buffered"] == 0 && droppedNotices(messages) == settled["dropped"];
            },
            kArrival);
        EXPECT_TRUE(done) << settled.dump() << "\n" << bridge.stop().toStdString();
        return settled;
    }

    MosquittoBroker broker;
    MqttSubscriber subscriber{mqtttest::subscriberNamed("restart-subscriber", false)};
    simtest::SimProcess dock;
    QTemporaryDir spoolDir;
};

TEST_F(BridgeRestartTest, ASpoolPastItsBoundDeliversTheNewestInOrderAndCountsTheRest) {
    // The broker is away from the start: the spool of 64 KiB (some 300 batches) fills and
    // drops its oldest again and again.
    BridgeProcess bridge;
    ASSERT_TRUE(bridge.start(config({{"maxBytes", 65536}})));
    const QString spoolFile = spoolDir.filePath(QStringLiteral("dock.spool"));
    ASSERT_TRUE(bridge.waitForErr(QStringLiteral("dock: buffer full"), kArrival))
        << bridge.stop().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto kept = spooled(spoolFile);
            return !kept.empty() && kept.begin()->first.second > 1000;
        },
        int(std::chrono::milliseconds(kArrival).count())))
        << bridge.stop().toStdString();

    ASSERT_TRUE(broker.start(kBrokerOptions)) << broker.error().toStdString();
    const Json settled = settle(bridge, 0);
    ASSERT_TRUE(settled.is_object());
    const std::uint64_t messages = settled["messages"];
    const std::uint64_t dropped = settled["dropped"];
    // Delivered (each batch at least once) and dropped make every batch the reader gave.
    ASSERT_TRUE(subscriber.waitFor(
        [&](const std::vector<ReceivedMessage>& received) {
            std::set<std::uint64_t> sequences;
            for (const Arrival& arrival : arrivals(received)) {
                sequences.insert(arrival.sequence);
            }
            return sequences.size() + dropped >= messages;
        },
        kArrival))
        << settled.dump();
    const QString err = bridge.stop();

    std::set<std::uint64_t> sequences;
    std::uint64_t last = 0;
    for (const Arrival& arrival : arrivals(subscriber.messages())) {
        // In order; a repeat (QoS 1) only of a batch already seen.
        if (sequences.insert(arrival.sequence).second) {
            EXPECT_GT(arrival.sequence, last) << "out of order";
            last = arrival.sequence;
        }
    }
    // The newest arrived: a run without a gap up to the reader's last batch, and what the
    // sequence numbers miss before it is exactly what the bridge counted and published.
    ASSERT_FALSE(sequences.empty());
    EXPECT_GT(dropped, 1000u);
    EXPECT_EQ(*sequences.begin(), dropped + 1) << settled.dump();
    EXPECT_EQ(*sequences.rbegin(), messages) << settled.dump();
    EXPECT_EQ(sequences.size(), messages - dropped) << settled.dump();
    EXPECT_EQ(settled["sightings"], messages) << settled.dump();
    EXPECT_EQ(err.count(QStringLiteral("buffer full")), 1) << err.toStdString();
}

// One kill of the plan: after `after` more tag messages have arrived, the broker or the bridge.
struct Kill {
    bool broker;
    std::size_t after;
};

std::string describe(std::uint32_t seed, const std::vector<Kill>& plan) {
    std::ostringstream text;
    text << "seed " << seed << " (TAGBENCH_KILL_SEED repeats it):";
    for (const Kill& kill : plan) {
        text << ' ' << (kill.broker ? "broker" : "bridge") << '@' << kill.after;
    }
    return text.str();
}

TEST_F(BridgeRestartTest, BrokerAndBridgeKilledAtSeededMomentsLoseNothingTheSpoolHeld) {
    const std::uint32_t seed =
        qEnvironmentVariableIsSet("TAGBENCH_KILL_SEED")
            ? std::uint32_t(qEnvironmentVariableIntValue("TAGBENCH_KILL_SEED"))
            : std::random_device{}();
    std::mt19937 random(seed);
    // Three of each, in a seeded order, each after 20 to 150 messages.
    std::vector<Kill> plan;
    for (int i = 0; i < 6; ++i) {
        plan.push_back(Kill{i % 2 == 0, 0});
    }
    std::shuffle(plan.begin(), plan.end(), random);
    std::uniform_int_distribution<std::size_t> moment(20, 150);
    for (Kill& kill : plan) {
        kill.after = moment(random);
    }
    const std::string story = describe(seed, plan);
    SCOPED_TRACE(story);

    const Json setup = config(Json::object());
    const QString spoolFile = spoolDir.filePath(QStringLiteral("dock.spool"));
    ASSERT_TRUE(broker.start(kBrokerOptions)) << broker.error().toStdString();
    auto bridge = std::make_unique<BridgeProcess>();
    ASSERT_TRUE(bridge->start(setup));
    QString earlierRuns;
    // Where in the stream of messages each kill came, and the batches each killed bridge had in
    // its spool: those must all arrive.
    std::vector<std::size_t> killedAt;
    std::set<std::pair<std::string, std::uint64_t>> mustArrive;
    std::size_t mark = 0;
    for (const Kill& kill : plan) {
        const std::size_t until = mark + kill.after;
        ASSERT_TRUE(subscriber.waitFor(
            [&](const std::vector<ReceivedMessage>& messages) {
                return countOn(messages, kTags) >= until;
            },
            kArrival))
            << "waiting for message " << until << "\n"
            << bridge->stop().toStdString() << earlierRuns.toStdString();
        if (kill.broker) {
            // The broker hands its messages on in the order it took them: once the subscriber
            // has its own mark back, it has everything the broker took before, and the kill
            // loses only what the broker acknowledged in the last moment.
            const std::string token = "mark " + std::to_string(killedAt.size());
            ASSERT_TRUE(subscriber.publish("tb/dock/mark", token));
            ASSERT_TRUE(subscriber.waitFor(
                [&](const std::vector<ReceivedMessage>& messages) {
                    return std::any_of(
                        messages.rbegin(), messages.rend(),
                        [&](const ReceivedMessage& m) { return m.payload == token; });
                },
                kArrival));
        }
        killedAt.push_back(subscriber.messages().size());
        if (kill.broker) {
            broker.stop(SIGKILL);
            ASSERT_TRUE(broker.start(kBrokerOptions)) << broker.error().toStdString();
        } else {
            earlierRuns += bridge->kill();
            std::map<std::string, std::vector<std::uint64_t>> held;
            for (const auto& [batch, message] : spooled(spoolFile)) {
                mustArrive.insert(batch);
                held[batch.first].push_back(batch.second);
            }
            // For the story of a failure: what each kill left in the spool.
            earlierRuns += QStringLiteral("-- killed; the spool held");
            for (const auto& [run, sequences] : held) {
                earlierRuns += QStringLiteral(" %1: %2 from %3 to %4")
                                   .arg(QString::fromStdString(run))
                                   .arg(sequences.size())
                                   .arg(sequences.front())
                                   .arg(sequences.back());
            }
            earlierRuns += QLatin1Char('\n');
            bridge = std::make_unique<BridgeProcess>();
            ASSERT_TRUE(bridge->start(setup));
        }
        mark = countOn(subscriber.messages(), kTags);
    }
    const Json settled = settle(*bridge, killedAt.back());
    ASSERT_TRUE(settled.is_object());
    const std::string lastRun = settled["runId"];
    const std::uint64_t lastMessages = settled["messages"];
    // Its last batch arrived: everything before it was sent before it.
    ASSERT_TRUE(subscriber.waitFor(
        [&](const std::vector<ReceivedMessage>& messages) {
            if (lastMessages == 0) {
                return true;
            }
            const std::string lastKey = "\"sequence\":" + std::to_string(lastMessages) + ",";
            return std::any_of(messages.rbegin(), messages.rend(), [&](const ReceivedMessage& m) {
                return m.topic == kTags && m.payload.find(lastRun) != std::string::npos &&
                       m.payload.find(lastKey) != std::string::npos;
            });
        },
        kArrival))
        << settled.dump();
    const std::string err = (earlierRuns + bridge->stop()).toStdString();

    const std::vector<ReceivedMessage> messages = subscriber.messages();
    std::map<std::pair<std::string, std::uint64_t>, const Arrival*> first;
    std::map<std::string, std::uint64_t> lastOfRun;
    std::vector<std::string> runOrder;
    const std::vector<Arrival> all = arrivals(messages);
    for (const Arrival& arrival : all) {
        const auto key = std::make_pair(arrival.runId, arrival.sequence);
        const auto seen = first.find(key);
        if (seen == first.end()) {
            first.emplace(key, &arrival);
            // Each run in order, and the runs one after the other: what a killed bridge kept goes
            // out before anything of the next run.
            if (runOrder.empty() || runOrder.back() != arrival.runId) {
                EXPECT_EQ(std::count(runOrder.begin(), runOrder.end(), arrival.runId), 0)
                    << "run " << arrival.runId << " came back after another run";
                runOrder.push_back(arrival.runId);
            }
            EXPECT_GT(arrival.sequence, lastOfRun[arrival.runId]) << "out of order";
            lastOfRun[arrival.runId] = arrival.sequence;
            continue;
        }
        // A repeat is the same batch sent again (same run, sequence and bytes, its original time
        // included), and only across a kill: brought by the next broker (the one killed took it
        // and went before its acknowledgement reached the bridge), or sent again by the next
        // bridge from the spool of one killed before the spool let go of it.
        EXPECT_EQ(arrival.payload, seen->second->payload);
        EXPECT_TRUE(arrival.connection != seen->second->connection || mustArrive.count(key) > 0)
            << "batch " << arrival.runId << "/" << arrival.sequence
            << " twice without a kill between";
    }
    // Nothing was dropped (the bounds are far away), so every run is whole up to its last batch
    // that arrived or was spooled: a killed bridge loses only what it had not yet written to the
    // spool, its newest. One loss is beyond the bridge: a broker killed with messages it had
    // acknowledged and not yet handed on (its connections are reset, and what the subscriber had
    // not read yet goes with them). A batch may be missing only there: the tag message that came
    // next after the batch before it came through another connection of the subscriber, that
    // is, from the next broker.
    std::map<std::string, std::uint64_t> known = lastOfRun;
    for (const auto& [run, sequence] : mustArrive) {
        known[run] = std::max(known[run], sequence);
    }
    const int lastConnection = messages.empty() ? 1 : messages.back().connection;
    std::size_t lostAtBrokerKills = 0;
    for (const auto& [run, last] : known) {
        const Arrival* before = nullptr;
        std::uint64_t gapFrom = 0;
        for (std::uint64_t sequence = 1; sequence <= last + 1; ++sequence) {
            const auto found = first.find({run, sequence});
            const bool arrived = found != first.end();
            if (!arrived && sequence <= last) {
                gapFrom = gapFrom == 0 ? sequence : gapFrom;
                continue;
            }
            if (gapFrom != 0) {
                const Arrival* next = before != nullptr && before + 1 < all.data() + all.size()
                                          ? before + 1
                                          : nullptr;
                const int connectionAfter = next != nullptr ? next->connection
                                            : arrived       ? found->second->connection
                                                            : lastConnection;
                EXPECT_NE(before != nullptr ? before->connection : 1, connectionAfter)
                    << "batches " << run << "/" << gapFrom << ".." << sequence - 1
                    << " lost with no broker kill around them"
                    << (mustArrive.count({run, gapFrom}) ? " (they were spooled)" : "");
                lostAtBrokerKills += sequence - gapFrom;
                gapFrom = 0;
            }
            if (arrived) {
                before = found->second;
            }
        }
    }
    std::printf("%zu batches lost with the killed brokers (%s)\n", lostAtBrokerKills,
                story.c_str());
    EXPECT_EQ(lastOfRun[lastRun], lastMessages);
    for (const ReceivedMessage& message : messages) {
        if (message.topic == kStatus && parse(message).contains("dropped")) {
            EXPECT_EQ(parse(message)["dropped"], 0) << message.payload;
        }
    }
    EXPECT_EQ(countOn(messages, kDropped), 0u);
    // Three bridge kills make four runs (one killed before its first batch was written shows
    // none).
    EXPECT_LE(runOrder.size(), 4u);
    if (HasFailure()) {
        ADD_FAILURE() << story << "\n" << err;
    }
}

}  // namespace
}  // namespace tagbench
