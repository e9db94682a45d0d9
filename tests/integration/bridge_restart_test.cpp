// Store and forward through outages and kills: a spool past its bound delivers the newest batches
// in order and counts the rest, and a broker and a bridge killed at seeded moments (counted in
// messages received) lose nothing the spool held. Every batch is told by its run id and sequence.

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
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
        killedAt.push_back(subscriber.messages().size());
        if (kill.broker) {
            broker.stop(SIGKILL);
            ASSERT_TRUE(broker.start(kBrokerOptions)) << broker.error().toStdString();
        } else {
            earlierRuns += bridge->kill();
            for (const auto& [batch, message] : spooled(spoolFile)) {
                mustArrive.insert(batch);
            }
            bridge = std::make_unique<BridgeProcess>();
            ASSERT_TRUE(bridge->start(setup));
        }
        mark = countOn(subscriber.messages(), kTags);
    }
    const Json settled = settle(*bridge, killedAt.back());
    ASSERT_TRUE(settled.is_object());
    const std::string lastRun = settled["runId"];
    const std::uint64_t lastMessages = settled["messages"];
    ASSERT_TRUE(subscriber.waitFor(
        [&](const std::vector<ReceivedMessage>& messages) {
            std::set<std::uint64_t> sequences;
            for (const Arrival& arrival : arrivals(messages)) {
                if (arrival.runId == lastRun) {
                    sequences.insert(arrival.sequence);
                }
            }
            return sequences.size() >= lastMessages;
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
    // Nothing was dropped (the bounds are far away), so every run is whole up to the last batch
    // that arrived; a killed bridge loses only what it had not yet written to the spool, its
    // newest, and everything the spool held arrived.
    for (const auto& [run, last] : lastOfRun) {
        std::uint64_t distinct = 0;
        for (const auto& [key, arrival] : first) {
            distinct += key.first == run ? 1 : 0;
        }
        EXPECT_EQ(distinct, last) << "a gap in run " << run;
    }
    for (const auto& batch : mustArrive) {
        EXPECT_EQ(first.count(batch), 1u)
            << "spooled batch " << batch.first << "/" << batch.second << " lost";
    }
    EXPECT_EQ(lastOfRun[lastRun], lastMessages);
    for (const ReceivedMessage& message : messages) {
        if (message.topic == kStatus && parse(message).contains("dropped")) {
            EXPECT_EQ(parse(message)["dropped"], 0) << message.payload;
        }
    }
    EXPECT_EQ(countOn(messages, kDropped), 0u);
    // Three bridge kills make four runs (one killed before its first batch was written shows
    // none).
    EXPECT_GE(runOrder.size(), 2u);
    EXPECT_LE(runOrder.size(), 4u);
    if (HasFailure()) {
        ADD_FAILURE() << story << "\n" << err;
    }
}

}  // namespace
}  // namespace tagbench
