// tagbench-cli bridge against a real mosquitto broker on loopback and several simulated readers:
// every reader's sightings arrive, commands are answered, a lost reader and a lost broker are
// reconnected, a bad configuration file is named in one line.

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "integration/bridge_process.h"
#include "integration/cli_process.h"
#include "sim/sim_process.h"
#include "support/capture_server.h"
#include "support/eventually.h"
#include "support/hostile_files.h"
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

// An upper limit for things that should arrive. The waits end when their condition holds, so a
// generous limit costs time only in a failing run.
constexpr auto kArrival = 15s;

// With exceptions switched off, a payload that is no JSON gives a discarded value. Its is_object()
// is false, so a check on that turns it away without a catch.
Json parse(const ReceivedMessage& message) {
    return Json::parse(message.payload, nullptr, false);
}

// Sightings per EPC or UID in the tag messages of one topic.
struct TagTally {
    std::map<std::string, int> counts;
    std::set<int> antennas;
    // In order of arrival, so comparing entry i with i + 1 finds a lost, repeated or swapped batch
    // at once.
    std::vector<std::uint64_t> sequences;
    int sightings = 0;
};

// An entry can stand for several sightings, so its count is added and not the number of entries:
// one tag with a count of 2 in one batch and 1 in the next gives 3 in counts and 3 in sightings. A
// tag without an EPC goes by its UID. Other topics are skipped before parsing.
TagTally tally(const std::vector<ReceivedMessage>& messages, const std::string& topic) {
    TagTally result;
    for (const ReceivedMessage& message : messages) {
        if (message.topic != topic) {
            continue;
        }
        const Json batch = parse(message);
        result.sequences.push_back(batch["sequence"].get<std::uint64_t>());
        for (const Json& tag : batch["tags"]) {
            const std::string key = tag.contains("epc") ? tag["epc"] : tag["uid"];
            result.counts[key] += tag["count"].get<int>();
            result.sightings += tag["count"].get<int>();
            if (tag.contains("antenna")) {
                result.antennas.insert(tag["antenna"].get<int>());
            }
        }
    }
    return result;
}

// The same sum as in tally without the sets and maps, for use in wait conditions that run again
// and again. It covers the whole list it is given, so a test that wants the sightings after some
// moment has to pass that part of the list.
int sightingsOn(const std::vector<ReceivedMessage>& messages, const std::string& topic) {
    int total = 0;
    for (const ReceivedMessage& message : messages) {
        if (message.topic == topic) {
            const Json batch = parse(message);
            for (const Json& tag : batch["tags"]) {
                total += tag["count"].get<int>();
            }
        }
    }
    return total;
}

// The last status message of a reader, parsed (null when there is none or it is no JSON).
Json lastStatus(const std::vector<ReceivedMessage>& messages, const std::string& topic) {
    // Walked from the back, because the list is in order of arrival and the newest status is the
    // one that holds.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->topic == topic) {
            return Json::parse(it->payload, nullptr, false);
        }
    }
    return Json();
}

bool stateIs(const std::vector<ReceivedMessage>& messages, const std::string& topic,
             const std::string& state) {
    // The object check has to come first: a null or discarded value cannot be indexed by a key
    // when it is const, and nlohmann throws then.
    const Json status = lastStatus(messages, topic);
    return status.is_object() && status["state"] == state;
}

// One entry for the "readers" list of the bridge configuration, pointing at a port on loopback.
// The name becomes the middle level of the reader's topics, so "dock" publishes under tb/dock/.
Json reader(const std::string& name, quint16 port, const std::string& inventory) {
    return Json{
        {"name", name}, {"tcp", "127.0.0.1:" + std::to_string(port)}, {"inventory", inventory}};
}

// Only new tags: each tag of the population is reported exactly once per continuous run, so
// the number the simulator sent is known.
Json onlyNewTags(Json reader) {
    // The reader came by value, so the caller's object stays as it was. The whole "settings"
    // member is replaced, so any others have to be added after this call.
    reader["settings"] = Json{{"Inventory Settings/Only new Tags", true}};
    return reader;
}

class BridgeMqttTest : public ::testing::Test {
protected:
    // The subscriber is on "tb/#" before any bridge starts, so it sees every topic under the
    // prefix from the first message on. Broker and subscriber are members and thus new for each
    // test, which keeps retained messages of one test out of the next.
    void SetUp() override {
        ASSERT_TRUE(broker.start()) << broker.error().toStdString();
        ASSERT_TRUE(subscriber.subscribe(broker.port(), "tb/#"));
    }

    // Needs a started broker, since its port goes into the result. The entries of brokerExtra are
    // merged last and win over the defaults: a clientId of "epcis-stall" replaces "bridge-test",
    // while a heartbeat is simply added.
    Json config(Json readers, Json brokerExtra = Json::object()) {
        Json brokerSection{{"host", "127.0.0.1"},
                           {"port", broker.port()},
                           {"prefix", "tb"},
                           {"qos", 1},
                           {"clientId", "bridge-test"}};
        brokerSection.update(brokerExtra);
        return Json{{"broker", brokerSection}, {"readers", std::move(readers)}};
    }

    // Sends a command and waits for the reply carrying its id.
    Json command(const std::string& reader, Json request) {
        // The search below covers everything received so far, so an id must not be used twice
        // within a test: the second command would be handed the first one's reply. When no reply
        // comes in time, the result is a null Json.
        const Json id = request["id"];
        const std::string replies = "tb/" + reader + "/reply";
        EXPECT_TRUE(subscriber.publish("tb/" + reader + "/cmd", request.dump()));
        Json answer;
        subscriber.waitFor(
            [&](const std::vector<ReceivedMessage>& messages) {
                for (const ReceivedMessage& message : messages) {
                    if (message.topic == replies && parse(message)["id"] == id) {
                        answer = parse(message);
                        return true;
                    }
                }
                return false;
            },
            kArrival);
        return answer;
    }

    // The number is a total since the subscriber started. After a second run of the same
    // population the caller has to ask for both runs together, as with 8 for twice 4 tags.
    bool waitForSightings(const std::string& topic, int sightings) {
        return subscriber.waitFor(
            [&](const auto& messages) { return sightingsOn(messages, topic) >= sightings; },
            kArrival);
    }

    // Members are destroyed in reverse order, so the bridge goes first, then the subscriber, and
    // the broker last. Changing the order would take the broker away from a bridge that is still
    // at work.
    MosquittoBroker broker;
    MqttSubscriber subscriber;
    BridgeProcess bridge;
};

TEST_F(BridgeMqttTest, EveryReadersSightingsArriveAndMatchWhatTheSimulatorsSent) {
    simtest::SimProcess dock1;
    simtest::SimProcess dock2;
    simtest::SimProcess shelf;
    ASSERT_TRUE(dock1.start({"--model", "MINNOWG2_V2", "--tags", "6", "--seed", "11"}));
    ASSERT_TRUE(dock2.start({"--model", "KESTREL_LR", "--tags", "8", "--seed", "12"}));
    ASSERT_TRUE(shelf.start({"--model", "MINNOWG2_V2", "--tags", "3", "--seed", "13"}));
    // The third reader repeats single inventories, so unlike the other two it reports its whole
    // population over and over, here with the TID and the signal strength of each tag.
    Json shelfReader = reader("shelf", shelf.port(), "single");
    shelfReader["tid"] = true;
    shelfReader["rssi"] = true;
    ASSERT_TRUE(bridge.start(
        config(Json::array({onlyNewTags(reader("dock1", dock1.port(), "continuous")),
                            onlyNewTags(reader("dock2", dock2.port(), "mux")), shelfReader}))));

    // What is streamed after an assertion is evaluated only when the assertion fails. The stop()
    // there ends the bridge and puts what it printed into the failure message, and a passing run
    // goes on with the bridge untouched.
    ASSERT_TRUE(waitForSightings("tb/dock1/tags", 6)) << bridge.stop().toStdString();
    ASSERT_TRUE(waitForSightings("tb/dock2/tags", 8)) << bridge.stop().toStdString();
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) { return tally(messages, "tb/shelf/tags").sequences.size() >= 3; },
        kArrival));
    // A late extra sighting would show up here.
    subscriber.waitFor([](const auto&) { return false; }, 300ms);
    // One copy for the checks that follow, so that they agree with each other while the shelf
    // reader goes on sending.
    const auto messages = subscriber.messages();

    const TagTally dock1Tags = tally(messages, "tb/dock1/tags");
    EXPECT_EQ(dock1Tags.sightings, 6);
    EXPECT_EQ(dock1Tags.counts.size(), 6u);
    const TagTally dock2Tags = tally(messages, "tb/dock2/tags");
    EXPECT_EQ(dock2Tags.sightings, 8);
    EXPECT_EQ(dock2Tags.counts.size(), 8u);
    // Multiplexed: the tags sit at all four antennas.
    EXPECT_EQ(dock2Tags.antennas, (std::set<int>{1, 2, 3, 4}));
    // Each reader numbers its own batches from 1, so two readers on one broker must not share a
    // counter. Entry i has to be i + 1, which rules out gaps, repeats and changes of order.
    for (const TagTally* tags : {&dock1Tags, &dock2Tags}) {
        for (std::size_t i = 0; i < tags->sequences.size(); ++i) {
            EXPECT_EQ(tags->sequences[i], i + 1);
        }
    }

    // Repeated single inventories: every message holds the whole population, with TID and RSSI.
    for (const ReceivedMessage& message : messages) {
        if (message.topic != "tb/shelf/tags") {
            continue;
        }
        const Json batch = parse(message);
        EXPECT_EQ(batch["reader"], "shelf");
        // Fatal, because an incomplete batch would make the checks on its tags meaningless.
        ASSERT_EQ(batch["tags"].size(), 3u) << message.payload;
        for (const Json& tag : batch["tags"]) {
            EXPECT_FALSE(tag["tid"].get<std::string>().empty()) << message.payload;
            EXPECT_LT(tag["rssi"].get<int>(), 0) << message.payload;
        }
    }

    // Read from the copy taken before the stop, so these are the statuses of the bridge at work.
    for (const std::string name : {"dock1", "dock2", "shelf"}) {
        const Json status = lastStatus(messages, "tb/" + name + "/status");
        ASSERT_TRUE(status.is_object()) << name;
        EXPECT_EQ(status["state"], "connected") << status.dump();
        EXPECT_EQ(status["running"], true) << status.dump();
    }
    EXPECT_EQ(lastStatus(messages, "tb/dock2/status")["device"]["hardwareName"], "KESTREL_LR");

    // A bridge that stops says so on every status topic, retained for later subscribers.
    bridge.stop();
    // It subscribes after the bridge has gone, so what reaches it is what the broker retained. The
    // + stands for exactly one level, so the pattern matches the three readers' statuses and not
    // the bridge's own topic tb/_bridge/bridge-test.
    MqttSubscriber late(mqtttest::subscriberNamed("late-subscriber"));
    ASSERT_TRUE(late.subscribe(broker.port(), "tb/+/status"));
    ASSERT_TRUE(late.waitFor([](const auto& received) { return received.size() >= 3; }, kArrival));
    for (const ReceivedMessage& message : late.messages()) {
        const Json status = parse(message);
        EXPECT_EQ(status["state"], "offline") << message.payload;
        EXPECT_EQ(status["reason"], "stopped") << message.payload;
        EXPECT_TRUE(message.retained) << message.topic;
    }
}

// The events of one reader, in order of arrival.
std::vector<Json> eventsOn(const std::vector<ReceivedMessage>& messages, const std::string& topic) {
    std::vector<Json> events;
    for (const ReceivedMessage& message : messages) {
        if (message.topic == topic) {
            events.push_back(parse(message));
        }
    }
    return events;
}

// Counts over the whole list, so in a wait condition the number can only grow. An event that is
// told twice is counted twice; the tests look for repeats separately.
std::size_t countEvents(const std::vector<ReceivedMessage>& messages, const std::string& topic,
                        const std::string& kind) {
    const std::vector<Json> events = eventsOn(messages, topic);
    return std::size_t(std::count_if(events.begin(), events.end(), [&kind](const Json& event) {
        return event["event"] == kind;
    }));
}

TEST_F(BridgeMqttTest, UniqueReportsHoldEachTagOncePerIntervalInBoundedPartsAndZonesTellArrivals) {
    // Enough tags that one interval does not fit into a message of 1024 bytes. The check on split
    // further down makes sure that this really happened, as the rules for parts would otherwise go
    // untested.
    constexpr std::size_t kTags = 30;
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "KESTREL_LR", "--tags", QString::number(kTags), "--seed",
                            "81", "--rate", "300"}));
    Json dockReader = reader("dock", dock.port(), "mux");
    dockReader["tid"] = true;
    // "unique" gathers the sightings of 200 ms into one report in which a tag stands once. A
    // report larger than maxMessageBytes is divided into parts that share the interval number.
    dockReader["report"] = {{"mode", "unique"}, {"intervalMs", 200}, {"maxMessageBytes", 1024}};
    // Long enough that no tag in the field departs while the inventory runs.
    dockReader["events"] = {{"departAfterMs", 60000},
                            {"zones", {{"1", "dock-in"}, {"2", "dock-out"}}}};
    ASSERT_TRUE(bridge.start(config(Json::array({dockReader}))));

    // Complete intervals: every part of each, however the broker ordered them.
    const auto intervals = [](const std::vector<ReceivedMessage>& messages) {
        // The parts are grouped by interval number, and an interval is dropped when it has another
        // number of parts than its messages state. With two parts of three received it is left out
        // and counts on a later call, once the third is there. That keeps the interval still
        // arriving at the moment of the snapshot out of the checks.
        std::map<std::uint64_t, std::vector<Json>> parts;
        for (const ReceivedMessage& message : messages) {
            if (message.topic == "tb/dock/tags") {
                const Json part = parse(message);
                parts[part["interval"].get<std::uint64_t>()].push_back(part);
            }
        }
        std::erase_if(parts, [](const std::pair<const std::uint64_t, std::vector<Json>>& entry) {
            return entry.second.size() != entry.second.front()["parts"].get<std::size_t>();
        });
        return parts;
    };
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto& messages) {
            return intervals(messages).size() >= 5 &&
                   countEvents(messages, "tb/dock/events", "arrived") >= kTags;
        },
        kArrival))
        << bridge.stop().toStdString();
    const auto messages = subscriber.messages();
    // Collects the EPCs over all complete intervals: a single interval need not hold all 30 tags,
    // but together they must.
    std::set<std::string> everTold;
    bool split = false;
    for (const auto& [number, parts] : intervals(messages)) {
        std::set<std::string> inInterval;
        std::set<std::uint64_t> partNumbers;
        split = split || parts.size() > 1;
        for (const Json& part : parts) {
            EXPECT_EQ(part["reader"], "dock");
            EXPECT_EQ(part["parts"], parts.size());
            // The parts of one interval describe the same span of time, so they carry the same
            // start.
            EXPECT_EQ(part["from"], parts.front()["from"]);
            partNumbers.insert(part["part"].get<std::uint64_t>());
            for (const Json& tag : part["tags"]) {
                const std::string epc = tag["epc"];
                // The set spans the parts of an interval, so insert returns false when a tag
                // appears in two parts as well as when it appears twice in one.
                EXPECT_TRUE(inInterval.insert(epc).second) << epc << " twice in " << number;
                everTold.insert(epc);
                EXPECT_GE(tag["count"].get<int>(), 1);
                // The times can be compared as text: in a fixed-width UTC format the order of the
                // characters is the order in time.
                EXPECT_LE(tag["firstSeen"].get<std::string>(), tag["lastSeen"].get<std::string>());
                EXPECT_FALSE(tag["tid"].get<std::string>().empty());
                // A unique entry stands for several sightings and so has a first and a last time
                // in place of a single timestamp.
                EXPECT_FALSE(tag.contains("timestamp")) << tag.dump();
                for (const Json& antenna : tag["antennas"]) {
                    EXPECT_GE(antenna.get<int>(), 1);
                    EXPECT_LE(antenna.get<int>(), 4);
                }
            }
        }
        // As many different part numbers as parts means that no number was given twice.
        EXPECT_EQ(partNumbers.size(), parts.size()) << "interval " << number;
    }
    EXPECT_TRUE(split) << "no interval needed parts at 1024 bytes";
    EXPECT_EQ(everTold.size(), kTags);
    // The size limit is checked on every message of the topic, including those of intervals that
    // were left out above as incomplete.
    for (const ReceivedMessage& message : messages) {
        if (message.topic == "tb/dock/tags") {
            EXPECT_LE(message.payload.size(), 1024u);
        }
    }

    // Each tag arrived once, in the zone of its antenna; an antenna of no zone gives none.
    std::map<std::string, int> arrivals;
    for (const Json& event : eventsOn(messages, "tb/dock/events")) {
        // With departAfterMs at a minute, no departure is expected while the inventory runs, so
        // anything that is not an arrival must be a move. A move has to name the zone it leads to.
        if (event["event"] != "arrived") {
            EXPECT_EQ(event["event"], "moved") << event.dump();
            EXPECT_TRUE(event["zone"].is_string()) << event.dump();
            continue;
        }
        ++arrivals[event["epc"]];
        const int antenna = event["antenna"];
        // Antenna 1 gives "dock-in" and 2 gives "dock-out". Antennas 3 and 4 belong to no zone,
        // and the event then carries a null there.
        const Json zone = antenna == 1 ? Json("dock-in") : antenna == 2 ? Json("dock-out") : Json();
        EXPECT_EQ(event["zone"], zone) << event.dump();
        EXPECT_EQ(event["runId"], lastStatus(messages, "tb/dock/status")["runId"]);
    }
    EXPECT_EQ(arrivals.size(), kTags);
    for (const auto& [epc, times] : arrivals) {
        EXPECT_EQ(times, 1) << epc;
    }

    // The inventory's end departs every tag, once.
    const Json stopped = command("dock", {{"id", "s"}, {"command", "stop"}});
    ASSERT_EQ(stopped["ok"], true) << stopped.dump();
    // The reply to the stop may come ahead of the events, so the departures are waited for on
    // their own.
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& all) { return countEvents(all, "tb/dock/events", "departed") >= kTags; },
        kArrival));
    std::set<std::string> departed;
    for (const Json& event : eventsOn(subscriber.messages(), "tb/dock/events")) {
        // The set finds a tag that departs twice. Its size at the end, together with that check,
        // shows that each of the 30 tags departed exactly once.
        if (event["event"] == "departed") {
            EXPECT_TRUE(departed.insert(event["epc"]).second) << event.dump();
            EXPECT_LE(event["lastSeen"].get<std::string>(), event["time"].get<std::string>());
        }
    }
    EXPECT_EQ(departed.size(), kTags);
}

TEST_F(BridgeMqttTest, TagsNotSeenAgainDepartOnTheirOwnBesideEveryBatch) {
    simtest::SimProcess gate;
    ASSERT_TRUE(gate.start({"--model", "MINNOWG2_V2", "--tags", "6", "--seed", "82"}));
    // Only new tags: each is seen once, so each must depart with the inventory still running.
    Json gateReader = onlyNewTags(reader("gate", gate.port(), "continuous"));
    // Without a "mode" the report stays in batches, so this test also shows that events work
    // beside the ordinary reports.
    gateReader["report"] = {{"intervalMs", 50}};
    // Short enough that the tags depart while the inventory is still running; no stop is sent in
    // this test.
    gateReader["events"] = {{"departAfterMs", 200}};
    ASSERT_TRUE(bridge.start(config(Json::array({gateReader}))));
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& all) { return countEvents(all, "tb/gate/events", "departed") >= 6; },
        kArrival))
        << bridge.stop().toStdString();
    const auto messages = subscriber.messages();
    // The batches stay as they were.
    const TagTally tags = tally(messages, "tb/gate/tags");
    EXPECT_EQ(tags.sightings, 6);
    // The kinds of event per tag in order of arrival. Comparing the whole list with arrived,
    // departed catches a wrong order, a repeat and an unexpected move in one check.
    std::map<std::string, std::vector<std::string>> story;
    for (const Json& event : eventsOn(messages, "tb/gate/events")) {
        story[event["epc"]].push_back(event["event"]);
        // No zones are configured for this reader, so both kinds of event carry a null zone.
        EXPECT_TRUE(event["zone"].is_null()) << event.dump();
        if (event["event"] == "departed") {
            const QDateTime seen = QDateTime::fromString(
                QString::fromStdString(event["lastSeen"].get<std::string>()), Qt::ISODateWithMs);
            const QDateTime told = QDateTime::fromString(
                QString::fromStdString(event["time"].get<std::string>()), Qt::ISODateWithMs);
            // A departure may be told late but not early: at least departAfterMs must lie between
            // the last sighting and the time of the event.
            EXPECT_GE(seen.msecsTo(told), 200) << event.dump();
        }
    }
    EXPECT_EQ(story.size(), 6u);
    for (const auto& [epc, events] : story) {
        EXPECT_EQ(events, (std::vector<std::string>{"arrived", "departed"})) << epc;
    }
    const Json status = lastStatus(messages, "tb/gate/status");
    EXPECT_TRUE(status.contains("eventsSent")) << status.dump();
}

TEST_F(BridgeMqttTest, BirthAndLastWillTellARestartFromACrashAndTagsCarryTheRun) {
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "2", "--seed", "41"}));
    const Json setup =
        config(Json::array({onlyNewTags(reader("dock", dock.port(), "continuous"))}));
    // Made of the prefix and the client id from config(). Each bridge tells its own state there,
    // apart from the statuses of its readers.
    const std::string birthTopic = "tb/_bridge/bridge-test";
    const auto lastOn = [&](const std::string& topic) {
        return lastStatus(subscriber.messages(), topic);
    };
    std::vector<std::string> runs;
    // The first run is killed and the second stopped, so the same configuration shows both
    // endings: "lost", told by the broker, and "stopped", told by the bridge.
    for (int run = 0; run < 2; ++run) {
        // The subscriber keeps the messages of the first run, its online birth among them. Without
        // this cut the waits of the second run would be met at once by old messages.
        const std::size_t before = subscriber.messages().size();
        const auto since = [before](const std::vector<ReceivedMessage>& messages) {
            return std::vector<ReceivedMessage>(messages.begin() + qsizetype(before),
                                                messages.end());
        };
        BridgeProcess process;
        ASSERT_TRUE(process.start(setup));
        ASSERT_TRUE(subscriber.waitFor(
            [&](const auto& messages) { return sightingsOn(since(messages), "tb/dock/tags") >= 2; },
            kArrival))
            << process.stop().toStdString();
        ASSERT_TRUE(subscriber.waitFor(
            [&](const auto& messages) {
                // The birth and the tags are waited for separately, so the test does not depend on
                // which of them comes first.
                const Json birth = lastStatus(since(messages), birthTopic);
                return birth.is_object() && birth.value("state", "") == "online";
            },
            kArrival))
            << process.stop().toStdString();
        const Json birth = lastOn(birthTopic);
        EXPECT_EQ(birth["readers"], Json::array({"dock"})) << birth.dump();
        EXPECT_FALSE(birth.value("host", "").empty()) << birth.dump();
        EXPECT_FALSE(birth.value("version", "").empty()) << birth.dump();
        EXPECT_TRUE(birth.value("started", "").ends_with("Z")) << birth.dump();
        const std::string runId = birth.value("runId", "");
        // Fatal, because an id of another length would make the comparisons with it below
        // worthless.
        ASSERT_EQ(runId.size(), 16u) << birth.dump();
        runs.push_back(runId);
        // Read afresh from the subscriber, so this covers everything the run has published up to
        // here, beyond what the two waits needed.
        for (const ReceivedMessage& message : since(subscriber.messages())) {
            const Json payload = parse(message);
            if (message.topic == "tb/dock/tags") {
                EXPECT_EQ(payload["runId"], runId) << message.payload;
                // UTC with milliseconds: "2027-01-01T16:23:05.120Z".
                EXPECT_EQ(payload["time"].get<std::string>().size(), 24u) << message.payload;
                EXPECT_TRUE(payload["time"].get<std::string>().ends_with("Z")) << message.payload;
                // Two tags, each reported once, are expected in a single batch, so every tags
                // message so far must be number 1. A second run that went on counting from the
                // first would fail here.
                EXPECT_EQ(payload["sequence"], 1) << "each run counts from 1";
            }
            if (message.topic == "tb/dock/status") {
                EXPECT_EQ(payload["runId"], runId) << message.payload;
            }
        }
        if (run == 0) {
            // A crash: the broker tells it with the last wills.
            process.process().kill();
            process.process().waitForFinished(5000);
            // Nothing in the killed process can still send a word, so both messages come from the
            // broker. The reader's status and the bridge's own topic each have to turn to "lost".
            ASSERT_TRUE(subscriber.waitFor(
                [&](const auto& messages) {
                    const Json status = lastStatus(messages, "tb/dock/status");
                    const Json bridgeState = lastStatus(messages, birthTopic);
                    return status.is_object() && bridgeState.is_object() &&
                           status.value("reason", "") == "lost" &&
                           bridgeState.value("reason", "") == "lost";
                },
                kArrival));
            EXPECT_EQ(lastOn("tb/dock/status")["state"], "offline");
            // A will is handed to the broker when the connection is made, so it carries the id of
            // the run that crashed and a consumer can tell which one ended.
            EXPECT_EQ(lastOn("tb/dock/status")["runId"], runId);
            EXPECT_EQ(lastOn(birthTopic)["runId"], runId);
        } else {
            process.stop();
            ASSERT_TRUE(subscriber.waitFor(
                [&](const auto& messages) {
                    const Json bridgeState = lastStatus(messages, birthTopic);
                    const Json status = lastStatus(messages, "tb/dock/status");
                    return bridgeState.is_object() && status.is_object() &&
                           bridgeState.value("reason", "") == "stopped" &&
                           status.value("reason", "") == "stopped";
                },
                kArrival));
        }
    }
    // Same configuration and same client id, yet another run id: this is what lets a consumer
    // notice a restart when the sequence numbers begin again at 1.
    EXPECT_NE(runs.at(0), runs.at(1));
}

// The EPC identities in the EPCIS documents of one topic, one entry per event that names it.
std::multiset<std::string> epcisEpcs(const std::vector<ReceivedMessage>& messages,
                                     const std::string& topic) {
    // A multiset keeps repeats. Its size tells how often tags were named, and a set made from it
    // tells which ones.
    std::multiset<std::string> epcs;
    for (const ReceivedMessage& message : messages) {
        if (message.topic != topic) {
            continue;
        }
        const Json document = parse(message);
        // One document may hold several events and an event several EPCs, so both levels are
        // walked.
        for (const Json& event : document["epcisBody"]["eventList"]) {
            for (const Json& epc : event["epcList"]) {
                epcs.insert(epc.get<std::string>());
            }
        }
    }
    return epcs;
}

// The identity each tag of the tags topic should have in an event: the decoded one, or its raw
// bits.
std::set<std::string> tagIdentities(const std::vector<ReceivedMessage>& messages,
                                    const std::string& topic) {
    std::set<std::string> identities;
    for (const ReceivedMessage& message : messages) {
        if (message.topic != topic) {
            continue;
        }
        const Json batch = parse(message);
        for (const Json& tag : batch["tags"]) {
            const std::string epc = tag["epc"];
            // A hex digit holds four bits, so an EPC of 24 digits that was not decoded becomes
            // "urn:epc:raw:96.x" followed by its digits.
            identities.insert(tag.contains("decoded")
                                  ? tag["decoded"].get<std::string>()
                                  : "urn:epc:raw:" + std::to_string(epc.size() * 4) + ".x" + epc);
        }
    }
    return identities;
}

TEST_F(BridgeMqttTest, EpcisDocumentsGoToTheBrokerAndTheCaptureServerPerIntervalAndOnArrival) {
    simtest::SimProcess dock1;
    simtest::SimProcess dock2;
    ASSERT_TRUE(dock1.start({"--model", "MINNOWG2_V2", "--tags", "5", "--seed", "21"}));
    ASSERT_TRUE(dock2.start({"--model", "MINNOWG2_V2", "--tags", "4", "--seed", "22"}));
    test::CaptureServer capture;
    // The first document fails and is sent again.
    capture.script({test::CaptureServer::answer(500, "Internal Server Error")});
    // The first reader writes documents per interval and also sends them to the capture server;
    // the second writes one on arrivals and has the broker as its only destination.
    Json perInterval = reader("dock1", dock1.port(), "continuous");
    perInterval["epcis"] = Json{{"readPoint", "urn:epc:id:sgln:0614141.00777.0"},
                                {"bizStep", "receiving"},
                                {"disposition", "in_progress"},
                                {"intervalMs", 200},
                                {"captureUrl", capture.url().toStdString()}};
    Json perArrival = onlyNewTags(reader("dock2", dock2.port(), "continuous"));
    perArrival["epcis"] = Json{{"per", "arrival"}, {"intervalMs", 200}};
    // EPCIS does not depend on how the tags topic reports.
    perArrival["report"] = Json{{"mode", "unique"}, {"intervalMs", 200}};
    ASSERT_TRUE(bridge.start(config(Json::array({perInterval, perArrival}))));

    // The capture server lives in this process: the event loop runs while waiting.
    const auto done = [&] {
        // All three conditions have to hold together: the capture server has accepted a document,
        // the interval documents have named all five tags of dock1, and the arrivals of dock2 are
        // in. The subscriber's messages are read anew on every call.
        const auto messages = subscriber.messages();
        const std::multiset<std::string> perInterval = epcisEpcs(messages, "tb/dock1/epcis");
        return bridge.saidSoFar("dock1: EPCIS capture at 127.0.0.1 accepted a document") &&
               std::set<std::string>(perInterval.begin(), perInterval.end()).size() == 5 &&
               epcisEpcs(messages, "tb/dock2/epcis").size() >= 4;
    };
    ASSERT_TRUE(test::eventually(done, 15000)) << bridge.stop().toStdString();
    // A late second arrival of a tag would show up here.
    subscriber.waitFor([](const auto&) { return false; }, 300ms);
    const auto messages = subscriber.messages();

    // The same tags come again in every interval, so the documents are compared with the tags
    // topic as sets. What may not repeat is a tag within one document, which is checked below.
    const std::multiset<std::string> intervalEpcs = epcisEpcs(messages, "tb/dock1/epcis");
    EXPECT_EQ(std::set<std::string>(intervalEpcs.begin(), intervalEpcs.end()),
              tagIdentities(messages, "tb/dock1/tags"));
    // Kept as raw text, so that the body posted to the capture server can be compared byte for
    // byte with what went to the broker.
    std::set<std::string> dock1Payloads;
    for (const ReceivedMessage& message : messages) {
        if (message.topic != "tb/dock1/epcis") {
            continue;
        }
        dock1Payloads.insert(message.payload);
        const Json document = parse(message);
        EXPECT_EQ(document["type"], "EPCISDocument");
        // Begins empty for each document and spans its events, so a tag named in two events of one
        // document is found too.
        std::set<std::string> inDocument;
        for (const Json& event : document["epcisBody"]["eventList"]) {
            EXPECT_EQ(event["readPoint"]["id"], "urn:epc:id:sgln:0614141.00777.0");
            EXPECT_EQ(event["bizStep"], "receiving");
            EXPECT_EQ(event["disposition"], "in_progress");
            for (const Json& epc : event["epcList"]) {
                // Each tag once per interval, however often the reader saw it.
                EXPECT_TRUE(inDocument.insert(epc.get<std::string>()).second) << epc;
            }
        }
    }
    // Only new tags: each tag arrives once.
    const std::multiset<std::string> arrivals = epcisEpcs(messages, "tb/dock2/epcis");
    // Four entries in the multiset and the four identities of the tags topic in the set made from
    // it: no arrival is lost and none is told twice.
    EXPECT_EQ(arrivals.size(), 4u);
    EXPECT_EQ(std::set<std::string>(arrivals.begin(), arrivals.end()),
              tagIdentities(messages, "tb/dock2/tags"));

    const QList<test::CaptureRequest> requests = capture.requests();
    ASSERT_GE(requests.size(), 2);
    // The first request got the scripted 500. The second must carry the same document, which shows
    // that a refused document is sent again and not skipped in favour of the next.
    EXPECT_EQ(requests[0].body, requests[1].body);
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/ld+json");
    EXPECT_TRUE(dock1Payloads.contains(requests[1].body.toStdString()));
    const QString log = bridge.stop();
    // The log has to tell both the refusal and the success after it, each with the answer of the
    // server.
    EXPECT_TRUE(
        log.contains("dock1: EPCIS capture at 127.0.0.1 failed (500 Internal Server Error)"))
        << log.toStdString();
    EXPECT_TRUE(
        log.contains("dock1: EPCIS capture at 127.0.0.1 accepted a document (202 Accepted)"))
        << log.toStdString();
    const Json status = lastStatus(subscriber.messages(), "tb/dock1/status");
    EXPECT_GE(status["epcis"]["captured"].get<int>(), 1) << status.dump();
}

TEST_F(BridgeMqttTest, AStopPublishesTheTagsOfTheIntervalUnderWay) {
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "3", "--seed", "23"}));
    Json longInterval = reader("dock", dock.port(), "continuous");
    // An hour, so no document falls due during the test and the one that appears can only come
    // from the stop.
    longInterval["epcis"] = Json{{"intervalMs", 3600000}};
    ASSERT_TRUE(bridge.start(config(Json::array({longInterval}))));
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& m) { return tagIdentities(m, "tb/dock/tags").size() == 3; }, kArrival))
        << bridge.stop().toStdString();
    // The tags have been published by now but not the document, which proves that the interval was
    // still open when the stop came.
    EXPECT_TRUE(subscriber.on("tb/dock/epcis").empty());
    bridge.stop();
    // The offline status marks the end of the wait, so the document must have been published
    // before it for the count below to hold.
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& m) { return stateIs(m, "tb/dock/status", "offline"); }, kArrival));
    const auto messages = subscriber.messages();
    ASSERT_EQ(subscriber.on("tb/dock/epcis").size(), 1u);
    const std::multiset<std::string> epcs = epcisEpcs(messages, "tb/dock/epcis");
    // Size 3 in the multiset: however often the three tags were seen, the document names each of
    // them once.
    EXPECT_EQ(epcs.size(), 3u);
    EXPECT_EQ(std::set<std::string>(epcs.begin(), epcs.end()),
              tagIdentities(messages, "tb/dock/tags"));
}

TEST_F(BridgeMqttTest, EpcisDocumentsTheBrokerDoesNotTakeAreBoundedAndCounted) {
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "3", "--seed", "24"}));
    Json shortInterval = reader("dock", dock.port(), "continuous");
    shortInterval["epcis"] = Json{{"intervalMs", 100}};
    // A heartbeat of one second brings the status with the count of unpublished documents soon
    // after the broker goes on.
    ASSERT_TRUE(bridge.start(
        config(Json::array({shortInterval}), Json{{"heartbeat", 1}, {"clientId", "epcis-stall"}})));
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& m) { return epcisEpcs(m, "tb/dock/epcis").size() >= 3; }, kArrival))
        << bridge.stop().toStdString();
    // Stalled with the connection up: eight documents wait for it, the next ones are dropped.
    broker.pause();
    // Kept in a variable so that the broker goes on before anything is asserted: a failing ASSERT
    // returns at once and would leave the broker paused for the teardown. A document every 100 ms
    // fills the eight places in about a second.
    const bool warned = bridge.waitForErr(
        QStringLiteral("dock: EPCIS documents dropped while the broker does not take them (8 "
                       "waiting)"),
        kArrival);
    broker.resume();
    ASSERT_TRUE(warned) << bridge.stop().toStdString();
    Json status;
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto& m) {
            // The status is kept outside the condition, so a failure can print the last one seen.
            status = lastStatus(m, "tb/dock/status");
            return status.is_object() && status.contains("epcis") &&
                   status["epcis"]["unpublished"].get<int>() > 0;
        },
        kArrival))
        << status.dump() << bridge.stop().toStdString();
    const QString err = bridge.stop();
    // Many documents may be dropped in one stall, but the warning must stand in the log once.
    EXPECT_EQ(err.count(QStringLiteral("EPCIS documents dropped")), 1) << err.toStdString();
}

TEST_F(BridgeMqttTest, SingleInventoriesKeepTheirIntervalAndAReaderThatCannotRunSaysWhy) {
    simtest::SimProcess shelf;
    simtest::SimProcess hf;
    ASSERT_TRUE(shelf.start({"--model", "MINNOWG2_V2", "--tags", "2", "--seed", "51"}));
    ASSERT_TRUE(hf.start({"--model", "BENCHTAG_NFC", "--tags", "2", "--seed", "52"}));
    Json shelfReader = reader("shelf", shelf.port(), "single");
    shelfReader["interval"] = 0.4;
    ASSERT_TRUE(bridge.start(config(Json::array({shelfReader, reader("hf", hf.port(), "mux")}))));
    const auto batches = [](const std::vector<ReceivedMessage>& messages) {
        return std::count_if(messages.begin(), messages.end(),
                             [](const ReceivedMessage& m) { return m.topic == "tb/shelf/tags"; });
    };
    ASSERT_TRUE(subscriber.waitFor([&](const auto& m) { return batches(m) >= 1; }, kArrival))
        << bridge.stop().toStdString();
    // The clock starts at the first batch, so connecting and identifying the reader do not count.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(subscriber.waitFor([&](const auto& m) { return batches(m) >= 4; }, kArrival))
        << bridge.stop().toStdString();
    // Three intervals at least; back to back they took milliseconds.
    EXPECT_GE(clock.elapsed(), 1100);

    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) {
            // The second reader is asked for a multiplexed inventory it does not offer. That is
            // not a lost connection: it stays connected and gives the reason in "notRunning",
            // where the word mux must appear.
            const Json status = lastStatus(messages, "tb/hf/status");
            return status.is_object() && status.contains("notRunning");
        },
        kArrival))
        << bridge.stop().toStdString();
    const Json status = lastStatus(subscriber.messages(), "tb/hf/status");
    EXPECT_EQ(status["state"], "connected") << status.dump();
    EXPECT_EQ(status["running"], false) << status.dump();
    EXPECT_NE(status["notRunning"].get<std::string>().find("mux"), std::string::npos)
        << status.dump();
}

TEST_F(BridgeMqttTest, SigtermWhileAReaderIsIdentifiedEndsCleanlyAndPromptly) {
    // A reader that takes the connection and never answers: its identification goes through
    // every probe and wait (over two seconds), and SIGTERM comes in the middle of it.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(bridge.start(config(Json::array({reader("dock", silent.serverPort(), "mux")}))));
    // The server lives in this process, so its event loop must run for it to notice the
    // connection. Once it has, the bridge is waiting for answers that will not come, and the stop
    // falls into that wait.
    ASSERT_TRUE(test::eventually([&] { return silent.hasPendingConnections(); }, 10000))
        << bridge.stop().toStdString();
    const QString said = bridge.stop();
    // Ended by itself and not by a signal: the bridge has to handle the SIGTERM and leave through
    // its normal exit.
    EXPECT_EQ(bridge.process().exitStatus(), QProcess::NormalExit) << said.toStdString();
    // Under the sanitizers a frame of the attempt left waiting at the exit is a leak report and
    // a failed exit status.
    EXPECT_EQ(bridge.process().exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("LeakSanitizer"))) << said.toStdString();
}

TEST_F(BridgeMqttTest, ASecondBridgeWithTheSameClientIdTakesOverOnceAndIsNotFought) {
    simtest::SimProcess first;
    simtest::SimProcess second;
    ASSERT_TRUE(first.start({"--model", "MINNOWG2_V2", "--tags", "1", "--seed", "61"}));
    ASSERT_TRUE(second.start({"--model", "MINNOWG2_V2", "--tags", "1", "--seed", "62"}));
    const std::string birthTopic = "tb/_bridge/bridge-test";
    // The run id of the newest birth message while it says "online", otherwise an empty string. An
    // "offline" left by the first bridge therefore does not pass for a run.
    const auto onlineRun = [&](const std::vector<ReceivedMessage>& messages) {
        const Json birth = lastStatus(messages, birthTopic);
        return birth.is_object() && birth.value("state", "") == "online" ? birth.value("runId", "")
                                                                         : std::string();
    };
    ASSERT_TRUE(bridge.start(
        config(Json::array({reader("dock", first.port(), "continuous")}), Json{{"heartbeat", 1}})));
    std::string firstRun;
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto& messages) {
            // Assigned in the condition itself, so after the wait it holds the value that met it.
            firstRun = onlineRun(messages);
            return !firstRun.empty();
        },
        kArrival))
        << bridge.stop().toStdString();
    // The box is at work before its clone comes up.
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) {
            const Json status = lastStatus(messages, "tb/dock/status");
            return status.is_object() && status.value("running", false);
        },
        kArrival))
        << bridge.stop().toStdString();

    // A clone of the box, down to its configuration.
    BridgeProcess clone;
    // The client id is the same for both bridges. An MQTT broker closes the older connection when
    // a second one comes with its id, so two bridges that each reconnected would throw each other
    // out without end.
    ASSERT_TRUE(clone.start(config(Json::array({reader("dock", second.port(), "continuous")}),
                                   Json{{"heartbeat", 1}})));
    // No stop is sent before this: the first bridge has to end on its own. The stop() after it
    // collects what the bridge had printed.
    ASSERT_TRUE(bridge.process().waitForFinished(15000)) << bridge.stop().toStdString();
    const QString said = bridge.stop();
    // An exit code of its own lets whatever started the bridge tell a takeover from a clean end
    // with 0 and from a bad configuration with 2.
    EXPECT_EQ(bridge.process().exitCode(), 3) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("another bridge took over client id bridge-test")), 1)
        << said.toStdString();

    // The clone goes on alone: its statuses come and the first bridge's never again.
    const std::size_t after = subscriber.messages().size();
    // From here on, messages are looked at from the index taken above, when the first bridge had
    // already exited.
    std::string cloneRun;
    ASSERT_TRUE(subscriber.waitFor(
        [&](const std::vector<ReceivedMessage>& messages) {
            int heartbeats = 0;
            for (std::size_t i = after; i < messages.size(); ++i) {
                if (messages[i].topic == "tb/dock/status") {
                    const Json status = parse(messages[i]);
                    // With a heartbeat of one second, three connected statuses mean that the clone
                    // has held its connection for some seconds and not just for a moment.
                    heartbeats += status.value("state", "") == "connected" ? 1 : 0;
                }
            }
            cloneRun = onlineRun(messages);
            return heartbeats >= 3;
        },
        kArrival))
        << clone.stop().toStdString();
    EXPECT_FALSE(cloneRun.empty());
    EXPECT_NE(cloneRun, firstRun);
    const auto messages = subscriber.messages();
    // Each status and birth since then must carry the clone's run id, so a single late message of
    // the first bridge would be found.
    for (std::size_t i = after; i < messages.size(); ++i) {
        if (messages[i].topic == "tb/dock/status" || messages[i].topic == birthTopic) {
            EXPECT_EQ(parse(messages[i]).value("runId", ""), cloneRun) << messages[i].payload;
        }
    }
    const QString cloneSaid = clone.stop();
    // One loss is allowed, as the two may have met once; a second would mean that they had gone on
    // pushing each other out.
    EXPECT_LE(cloneSaid.count(QStringLiteral("connection lost")), 1) << cloneSaid.toStdString();
}

TEST_F(BridgeMqttTest, SighupAddsRemovesAndChangesReadersAndLeavesTheOthersAlone) {
    simtest::SimProcess keep;
    simtest::SimProcess change;
    simtest::SimProcess spare;
    ASSERT_TRUE(
        keep.start({"--model", "MINNOWG2_V2", "--tags", "1", "--seed", "71", "--rate", "50"}));
    ASSERT_TRUE(
        change.start({"--model", "MINNOWG2_V2", "--tags", "1", "--seed", "72", "--rate", "50"}));
    ASSERT_TRUE(
        spare.start({"--model", "MINNOWG2_V2", "--tags", "1", "--seed", "73", "--rate", "50"}));
    // Sent along unchanged with the later configuration, so the reload differs in the readers
    // alone.
    const Json brokerExtra{{"heartbeat", 1}};
    ASSERT_TRUE(bridge.start(config(Json::array({reader("keep", keep.port(), "continuous"),
                                                 reader("change", change.port(), "continuous"),
                                                 reader("drop", spare.port(), "continuous")}),
                                    brokerExtra)));
    // All three readers must be at work before the reload, since a reader that had not yet
    // connected would say nothing about being left alone.
    for (const std::string name : {"keep", "change", "drop"}) {
        ASSERT_TRUE(waitForSightings("tb/" + name + "/tags", 5)) << bridge.stop().toStdString();
    }

    // One reader per case: "keep" stays the same, "change" goes from continuous to single, "drop"
    // is gone, and "added" is new and takes over the simulator that "drop" was using. That last
    // step works only if the reload lets go of the old connection.
    Json changed = reader("change", change.port(), "single");
    changed["interval"] = 0.2;
    bridge.rewrite(QByteArray::fromStdString(
        config(Json::array({reader("keep", keep.port(), "continuous"), changed,
                            reader("added", spare.port(), "continuous")}),
               brokerExtra)
            .dump()));
    // Taken before the signal, so whatever the reload brings about lies behind this index.
    const std::size_t before = subscriber.messages().size();
    bridge.hangUp();
    ASSERT_TRUE(bridge.waitForErr(
        QStringLiteral("configuration reloaded: added added, drop removed, change changed, 1 "
                       "untouched"),
        kArrival))
        << bridge.stop().toStdString();
    ASSERT_TRUE(subscriber.waitFor(
        [&](const std::vector<ReceivedMessage>& messages) {
            // Only the messages since the signal count; "change" and "keep" had sightings before
            // it that would otherwise meet the condition at once.
            const std::vector<ReceivedMessage> since(messages.begin() + qsizetype(before),
                                                     messages.end());
            return sightingsOn(since, "tb/added/tags") > 0 &&
                   sightingsOn(since, "tb/change/tags") > 0 &&
                   sightingsOn(since, "tb/keep/tags") > 0;
        },
        kArrival))
        << bridge.stop().toStdString();
    // A reader that is taken out says goodbye like a bridge that stops, so its topic does not go
    // on claiming "connected".
    EXPECT_EQ(lastStatus(subscriber.messages(), "tb/drop/status").value("reason", ""), "stopped");
    EXPECT_EQ(lastStatus(subscriber.messages(), "tb/change/status").value("inventory", ""),
              "single");
    // The untouched reader never left: no status of it but "connected", its sequence unbroken; the
    // changed one goes on counting in the same run.
    const auto messages = subscriber.messages();
    std::map<std::string, std::vector<std::uint64_t>> sequences;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const ReceivedMessage& message = messages[i];
        if (message.topic == "tb/keep/status" && i >= before) {
            EXPECT_EQ(parse(message).value("state", ""), "connected") << message.payload;
        }
        if (message.topic.ends_with("/tags")) {
            // Gathered over the whole test for every tags topic, the one of the removed reader
            // included.
            sequences[message.topic].push_back(parse(message)["sequence"].get<std::uint64_t>());
        }
    }
    for (const auto& [topic, numbers] : sequences) {
        for (std::size_t i = 1; i < numbers.size(); ++i) {
            // Strictly rising across the reload: a reader whose numbers began again at 1 would
            // fail here.
            EXPECT_GT(numbers[i], numbers[i - 1]) << topic;
        }
    }

    // A bad file: one line, and the running configuration stays.
    bridge.rewrite(R"({"broker": {"port": 1}, "broker": {}})");
    bridge.hangUp();
    ASSERT_TRUE(bridge.waitForErr(
        QStringLiteral("reload refused, the running configuration stays: Bridge configuration"),
        kArrival))
        << bridge.stop().toStdString();
    // The index is taken after the refusal, so the sightings that follow prove that the readers
    // from the good configuration are still running.
    const std::size_t afterBad = subscriber.messages().size();
    ASSERT_TRUE(subscriber.waitFor(
        [&](const std::vector<ReceivedMessage>& all) {
            const std::vector<ReceivedMessage> since(all.begin() + qsizetype(afterBad), all.end());
            return sightingsOn(since, "tb/keep/tags") > 0 &&
                   sightingsOn(since, "tb/added/tags") > 0;
        },
        kArrival))
        << bridge.stop().toStdString();
    const QString err = bridge.stop();
    EXPECT_EQ(err.count(QStringLiteral("reload refused")), 1) << err.toStdString();
    // One connect of "keep" in the whole log: neither the good reload nor the refused one made it
    // reconnect.
    EXPECT_EQ(err.count(QStringLiteral("keep: reader connected")), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("broker is given twice"))) << err.toStdString();
}

TEST_F(BridgeMqttTest, ADeadReaderIsToldOnceWithItsAddressAndEveryLineHasTimeAndLevel) {
    // A port number without a listener, so each attempt is refused at once and the attempts differ
    // only in the pause between them.
    const quint16 nobody = mqtttest::freeLoopbackPort();
    ASSERT_TRUE(bridge.start(config(Json::array({reader("dock", nobody, "continuous")}))));
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) {
            const Json status = lastStatus(messages, "tb/dock/status");
            // The attempt number in the status shows that the bridge went on trying, although the
            // log stays silent about the repeats.
            return status.is_object() && status.value("attempt", 0) >= 3;
        },
        kArrival))
        << bridge.stop().toStdString();
    const QString err = bridge.stop();
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A UTC time with milliseconds, then the level and a space. Every line must match, so a
    // message printed past the logger would be found.
    static const QRegularExpression stamped(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z (info|warning|error) "));
    for (const QString& line : lines) {
        EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
    }
    // Three attempts, one story.
    EXPECT_EQ(err.count(QStringLiteral("dock: reader lost")), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("reader lost (Could not connect, 127.0.0.1:%1: "
                                            "Connection refused)")
                                 .arg(nobody)))
        << err.toStdString();
    // At most four lines in all, so three failed attempts cannot each have left a line of their
    // own.
    EXPECT_LE(lines.size(), 4) << err.toStdString();
}

TEST_F(BridgeMqttTest, CommandsAreAnsweredWithTheirRequestsId) {
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "4", "--seed", "21"}));
    ASSERT_TRUE(bridge.start(
        config(Json::array({onlyNewTags(reader("dock", dock.port(), "continuous"))}))));
    ASSERT_TRUE(waitForSightings("tb/dock/tags", 4)) << bridge.stop().toStdString();

    // A question that is answered while the continuous inventory runs; the identity comes with the
    // reply and does not wait for the next status.
    const Json identity = command("dock", {{"id", "q1"}, {"command", "identify"}});
    EXPECT_EQ(identity["ok"], true) << identity.dump();
    EXPECT_EQ(identity["reader"], "dock");
    EXPECT_EQ(identity["device"]["hardwareName"], "MINNOWG2_V2") << identity.dump();

    struct Failing {
        Json request;
        std::string error;
    };
    // Each row holds a request and the exact text of its refusal. The ids are numbers here and
    // strings elsewhere, and the reply has to give them back in the same type, because command()
    // compares them as JSON values.
    const std::vector<Failing> failing{
        {{{"id", 2}, {"command", "set"}, {"name", "Nope"}, {"value", "1"}},
         "Setting Nope not found"},
        {{{"id", 3}, {"command", "set"}, {"name", "Region"}}, "set needs \"name\" and \"value\""},
        // A value the setting does not take is refused before anything is sent.
        {{{"id", 31}, {"command", "set"}, {"name", "Session"}, {"value", "7"}},
         "Session takes one of AUTO, 0, 1, 2, 3, not \"7\""},
        {{{"id", 32}, {"command", "set"}, {"name", "Inventory Settings/Fast Start"}, {"value", 1}},
         "Fast Start takes true or false, not \"1\""},
        {{{"id", 33},
          {"command", "set"},
          {"name", "Inventory Settings/Fast Start"},
          {"value", "yes"}},
         "Fast Start takes true or false, not \"yes\""},
        {{{"id", 4}, {"command", "jump"}},
         "Unknown command \"jump\"; expected start, stop, set, identify, get-inputs, set-output "
         "or get-settings"},
        {{{"id", 5}}, "A command is a JSON object with \"command\" and \"id\""},
    };
    // The requests go out one after another, each after the reply to the one before, so a refusal
    // that upset the reader would show in the rows that follow.
    for (const Failing& entry : failing) {
        const Json answer = command("dock", entry.request);
        EXPECT_EQ(answer["ok"], false) << answer.dump();
        EXPECT_EQ(answer["error"], entry.error) << answer.dump();
    }

    const Json written =
        command("dock", {{"id", "w"}, {"command", "set"}, {"name", "Region"}, {"value", "FCC"}});
    EXPECT_EQ(written["ok"], true) << written.dump();

    const Json stopped = command("dock", {{"id", "s"}, {"command", "stop"}});
    EXPECT_EQ(stopped["ok"], true) << stopped.dump();
    EXPECT_EQ(stopped["running"], false);
    // The reply tells the one who asked, the status tells everybody else, so both must say that
    // the inventory has ended.
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) {
            const Json status = lastStatus(messages, "tb/dock/status");
            return status.is_object() && status["running"] == false;
        },
        kArrival));

    // A new run reports every tag once more.
    const Json started = command("dock", {{"id", "r"}, {"command", "start"}});
    EXPECT_EQ(started["ok"], true) << started.dump();
    // 4 sightings from the first run and 4 from the new one, since the count covers everything
    // received.
    EXPECT_TRUE(waitForSightings("tb/dock/tags", 8));
}

TEST_F(BridgeMqttTest, AStopTheReaderRefusesIsNotAnsweredAsDone) {
    simtest::SimProcess dock;
    // The simulator answers AT+BINV with a failure, so the stop cannot be carried out at the
    // reader. The reply must then pass that failure on and not claim success.
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "4", "--fail", "AT+BINV"}));
    ASSERT_TRUE(bridge.start(config(Json::array({reader("dock", dock.port(), "continuous")}))));
    ASSERT_TRUE(waitForSightings("tb/dock/tags", 4)) << bridge.stop().toStdString();
    const Json stopped = command("dock", {{"id", "s"}, {"command", "stop"}});
    EXPECT_EQ(stopped["ok"], false) << stopped.dump();
    EXPECT_EQ(stopped["error"], "Failed to stop cont. inventory") << stopped.dump();
}

std::vector<Json> inputMessages(const std::vector<ReceivedMessage>& messages,
                                const std::string& topic) {
    std::vector<Json> found;
    for (const ReceivedMessage& message : messages) {
        if (message.topic == topic) {
            found.push_back(parse(message));
        }
    }
    return found;
}

TEST_F(BridgeMqttTest, InputChangesArePublishedOnceEachAndPinsAndSettingsServedOnCommand) {
    // Input 2 of the reader changes after every third query, however long the polls take; the
    // other inputs keep their levels.
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start(
        {"--model", "KESTREL_LR", "--tags", "2", "--seed", "7", "--input-toggle", "2:3"}));
    simtest::SimProcess plain;
    // A model without pins, configured for polling like the first one, to show that the setting is
    // answered with a log line and not with an error or an empty message.
    ASSERT_TRUE(plain.start({"--model", "VXG2", "--tags", "2"}));
    Json polled = reader("dock", dock.port(), "continuous");
    polled["io"] = Json{{"pollMs", 50}};
    Json noPins = reader("plain", plain.port(), "continuous");
    noPins["io"] = Json{{"pollMs", 50}};
    ASSERT_TRUE(bridge.start(config(Json::array({polled, noPins}))));

    // The first state, then two changes of input 2 (the connect's own query counts as one).
    const std::string topic = "tb/dock/io";
    // Levels are published when they change and not on every poll: at 50 ms per poll, three
    // messages take a first state and two changes.
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto& messages) { return inputMessages(messages, topic).size() >= 3; }, kArrival))
        << bridge.stop().toStdString();
    const std::vector<Json> io = inputMessages(subscriber.messages(), topic);
    ASSERT_TRUE(io.front().is_object()) << io.front().dump();
    EXPECT_EQ(io.front()["reader"], "dock");
    // The first message reports the state found at the start, so it has all four inputs and an
    // empty list of changes.
    EXPECT_EQ(io.front()["changed"], Json::array());
    EXPECT_EQ(io.front()["inputs"].size(), 4u) << io.front().dump();
    EXPECT_TRUE(io.front()["time"].get<std::string>().ends_with("Z"));
    EXPECT_EQ(io.front()["runId"].get<std::string>().size(), 16u);
    // Messages may have come in beyond the three waited for, and the rule holds for them as well:
    // input 2 alone is named as changed, it differs from the message before, and the other three
    // keep their first levels.
    for (std::size_t i = 1; i < io.size(); ++i) {
        EXPECT_EQ(io[i]["changed"], Json::array({"2"})) << io[i].dump();
        EXPECT_EQ(io[i]["runId"], io.front()["runId"]);
        for (const char* pin : {"1", "3", "4"}) {
            EXPECT_EQ(io[i]["inputs"][pin], io.front()["inputs"][pin]) << io[i].dump();
        }
        EXPECT_NE(io[i]["inputs"]["2"], io[i - 1]["inputs"]["2"]) << io[i].dump();
    }

    // A consumer that comes later gets the last levels at once.
    MqttSubscriber late(mqtttest::subscriberNamed("tagbench-test-late"));
    ASSERT_TRUE(late.subscribe(broker.port(), topic));
    ASSERT_TRUE(late.waitFor(
        [](const auto& messages) { return !messages.empty() && messages.front().retained; },
        kArrival));
    EXPECT_EQ(parse(late.messages().front())["inputs"].size(), 4u);

    const Json inputs = command("dock", {{"id", "in"}, {"command", "get-inputs"}});
    EXPECT_EQ(inputs["ok"], true) << inputs.dump();
    ASSERT_EQ(inputs["inputs"].size(), 4u) << inputs.dump();
    // A level is the number 0 or 1 in the reply, although a command may also give it as "low" or
    // "high".
    for (const auto& [pin, level] : inputs["inputs"].items()) {
        EXPECT_TRUE(level == 0 || level == 1) << pin;
    }

    // The reply lists all four outputs, and the steps build on each other: pin 3 goes up, pin 1
    // joins it, then pin 3 goes down while pin 1 stays. A reply that knew only the pin it had just
    // set would fail at the second step.
    const struct {
        Json request;
        Json outputs;
    } driven[] = {
        {{{"id", "o1"}, {"command", "set-output"}, {"pin", 3}, {"level", "high"}},
         {{"1", 0}, {"2", 0}, {"3", 1}, {"4", 0}}},
        {{{"id", "o2"}, {"command", "set-output"}, {"pin", 1}, {"level", 1}},
         {{"1", 1}, {"2", 0}, {"3", 1}, {"4", 0}}},
        {{{"id", "o3"}, {"command", "set-output"}, {"pin", 3}, {"level", "low"}},
         {{"1", 1}, {"2", 0}, {"3", 0}, {"4", 0}}},
    };
    for (const auto& step : driven) {
        const Json answer = command("dock", step.request);
        EXPECT_EQ(answer["ok"], true) << answer.dump();
        EXPECT_EQ(answer["pin"], step.request["pin"]);
        EXPECT_EQ(answer["outputs"], step.outputs) << answer.dump();
    }

    // Refusals for a wrong pin, a wrong level, an absent field and a reader without pins. The
    // value is quoted as it came, so the text "2" can be told from the number 2. A long value is
    // cut: the opening quote and 39 of the 200 letters make 40 characters, followed by three dots.
    const struct {
        std::string reader;
        Json request;
        std::string error;
    } refused[] = {
        {"dock",
         {{"id", 10}, {"command", "set-output"}, {"pin", 5}, {"level", 1}},
         "\"pin\" must be a whole number from 1 to 4, not 5"},
        {"dock",
         {{"id", 11}, {"command", "set-output"}, {"pin", 0}, {"level", 1}},
         "\"pin\" must be a whole number from 1 to 4, not 0"},
        {"dock",
         {{"id", 12}, {"command", "set-output"}, {"pin", "2"}, {"level", 1}},
         "\"pin\" must be a whole number from 1 to 4, not \"2\""},
        {"dock",
         {{"id", 13}, {"command", "set-output"}, {"pin", 2}, {"level", 2}},
         "\"level\" must be 0, 1, \"low\" or \"high\", not 2"},
        {"dock",
         {{"id", 14}, {"command", "set-output"}, {"pin", 2}, {"level", true}},
         "\"level\" must be 0, 1, \"low\" or \"high\", not true"},
        {"dock",
         {{"id", 15}, {"command", "set-output"}, {"pin", 2}},
         "set-output needs \"pin\" (1 to 4) and \"level\" (0, 1, \"low\" or \"high\")"},
        {"dock",
         {{"id", 16}, {"command", "set-output"}, {"pin", 2}, {"level", std::string(200, 'x')}},
         "\"level\" must be 0, 1, \"low\" or \"high\", not \"" + std::string(39, 'x') + "..."},
        {"plain",
         {{"id", 17}, {"command", "set-output"}, {"pin", 1}, {"level", 1}},
         "The reader has no outputs"},
        {"plain", {{"id", 18}, {"command", "get-inputs"}}, "The reader has no inputs"},
    };
    for (const auto& entry : refused) {
        const Json answer = command(entry.reader, entry.request);
        EXPECT_EQ(answer["id"], entry.request["id"]) << answer.dump();
        EXPECT_EQ(answer["ok"], false) << answer.dump();
        EXPECT_EQ(answer["error"], entry.error) << answer.dump();
    }
    // The refusals sent nothing: the outputs are as the last command left them.
    const Json unchanged =
        command("dock", {{"id", "o4"}, {"command", "set-output"}, {"pin", 4}, {"level", 0}});
    // Pin 4 was low already, so this command changes nothing and serves to read the outputs back.
    // The levels are those after step o3.
    EXPECT_EQ(unchanged["outputs"], (Json{{"1", 1}, {"2", 0}, {"3", 0}, {"4", 0}}));

    // The configuration as the settings command prints it for the same reader.
    simtest::SimProcess twin;
    // A second simulator with the same model, number of tags and seed, so the command line can
    // read the settings without touching the connection the bridge holds.
    ASSERT_TRUE(twin.start({"--model", "KESTREL_LR", "--tags", "2", "--seed", "7"}));
    clitest::CliRunner cli;
    const clitest::CliResult printed =
        cli.run({"--tcp", QStringLiteral("127.0.0.1:%1").arg(twin.port()), "settings"});
    ASSERT_EQ(printed.status, 0) << printed.err.toStdString();
    const Json settings = command("dock", {{"id", "cfg"}, {"command", "get-settings"}});
    EXPECT_EQ(settings["ok"], true) << settings.dump();
    ASSERT_TRUE(settings["settings"].is_array()) << settings.dump();
    EXPECT_FALSE(settings["settings"].empty());
    // The whole array is compared, so names, order and values have to be the same through both
    // ways of asking.
    EXPECT_EQ(settings["settings"], Json::parse(printed.out.toStdString(), nullptr, false));

    const QString err = bridge.stop();
    // Said in the log, and its topic stays empty, so a consumer does not take a reader without
    // inputs for one whose inputs are silent.
    EXPECT_TRUE(err.contains("plain: the reader has no inputs; io is not polled"))
        << err.toStdString();
    EXPECT_TRUE(subscriber.on("tb/plain/io").empty());
}

TEST_F(BridgeMqttTest, InputsThatCannotBeReadAreToldOnceAndEachCommandGetsTheReason) {
    simtest::SimProcess dock;
    // The simulator fails the query for the inputs and serves everything else, so the polls and
    // the get-inputs commands meet the same failure.
    ASSERT_TRUE(dock.start({"--model", "KESTREL_LR", "--tags", "2", "--fail", "AT+IN?"}));
    Json polled = reader("dock", dock.port(), "continuous");
    polled["io"] = Json{{"pollMs", 50}};
    ASSERT_TRUE(bridge.start(config(Json::array({polled}))));
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) { return stateIs(messages, "tb/dock/status", "connected"); },
        kArrival))
        << bridge.stop().toStdString();
    // Each command is a read of its own, between the polls.
    for (int i = 0; i < 3; ++i) {
        const Json answer = command("dock", {{"id", i}, {"command", "get-inputs"}});
        EXPECT_EQ(answer["ok"], false) << answer.dump();
        // The fixed start is checked and the rest left open, since the reason behind it comes from
        // the reader.
        EXPECT_TRUE(answer["error"].get<std::string>().starts_with("Failed to read inputs: "))
            << answer.dump();
    }
    // The reader goes on serving the other commands.
    const Json output =
        command("dock", {{"id", "o"}, {"command", "set-output"}, {"pin", 2}, {"level", "high"}});
    EXPECT_EQ(output["ok"], true) << output.dump();
    const QString err = bridge.stop();
    // Polls every 50 ms and three commands have failed by now, and the log tells it once; the
    // commands had their reason in the replies.
    EXPECT_EQ(err.count("Failed to read inputs"), 1) << err.toStdString();
    EXPECT_TRUE(subscriber.on("tb/dock/io").empty());
}

TEST_F(BridgeMqttTest, HostileCommandsAreRefusedWithoutTheirDeepIdAndTheBridgeGoesOnServing) {
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "2", "--seed", "23"}));
    ASSERT_TRUE(bridge.start(
        config(Json::array({onlyNewTags(reader("dock", dock.port(), "continuous"))}))));
    ASSERT_TRUE(waitForSightings("tb/dock/tags", 2)) << bridge.stop().toStdString();

    // Each level needs two brackets, so 30,000 levels take about 60,000 bytes. That stays under
    // the limit of 65,536, and the message gets as far as the check on depth. The 100,000 levels
    // below are at least 200,000 bytes and fail on size before that.
    const std::string deep = test::nestedArrays(30000).toStdString();
    const struct {
        std::string payload;
        // What the reply is to carry as its id. An id that itself nests too deep is not copied and
        // becomes null, while the plain "k1" of the third message is returned although another
        // member is too deep.
        Json id;
        std::string error;
    } hostile[] = {
        // 100,000 levels once ended the bridge with SIGSEGV as the id was copied for the reply.
        {R"({"id": )" + test::nestedArrays(100000).toStdString() + R"(, "command": "stop"})",
         Json(), "The command message is larger than 65536 bytes"},
        {R"({"id": )" + deep + R"(, "command": "stop"})", Json(),
         "The command message nests deeper than 8 levels"},
        {R"({"x": )" + deep + R"(, "id": "k1", "command": "stop"})", "k1",
         "The command message nests deeper than 8 levels"},
    };
    // Sent without waiting for replies, which do not all carry an id to match them by. The replies
    // are compared by position, so they must come in the order of the messages.
    for (const auto& message : hostile) {
        ASSERT_TRUE(subscriber.publish("tb/dock/cmd", message.payload));
    }
    const auto refusals = [&](const std::vector<ReceivedMessage>& messages) {
        std::vector<Json> found;
        for (const ReceivedMessage& message : messages) {
            const Json reply = parse(message);
            // Looks at refusals alone, so a reply with success would not shift the positions.
            if (message.topic == "tb/dock/reply" && reply["ok"] == false) {
                found.push_back(reply);
            }
        }
        return found;
    };
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto& messages) { return refusals(messages).size() >= std::size(hostile); },
        kArrival))
        << bridge.stop().toStdString();
    const std::vector<Json> replies = refusals(subscriber.messages());
    ASSERT_EQ(replies.size(), std::size(hostile));
    for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i]["id"], hostile[i].id) << replies[i].dump();
        EXPECT_EQ(replies[i]["error"], hostile[i].error) << replies[i].dump();
        EXPECT_EQ(replies[i]["reader"], "dock");
    }

    // The same connection and the same reader still answer, which shows that the refusals had no
    // effect beyond their replies.
    const Json identity = command("dock", {{"id", "after"}, {"command", "identify"}});
    EXPECT_EQ(identity["ok"], true) << identity.dump();
    EXPECT_EQ(bridge.process().state(), QProcess::Running);
    EXPECT_TRUE(stateIs(subscriber.messages(), "tb/dock/status", "connected"));
}

TEST_F(BridgeMqttTest, AKilledReaderIsReportedLostAndReconnectedWhenItIsBack) {
    simtest::SimProcess dock;
    simtest::SimProcess other;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "5", "--seed", "31"}));
    ASSERT_TRUE(other.start({"--model", "MINNOWG2_V2", "--tags", "2", "--seed", "32"}));
    // Remembered here because the returning simulator has to listen on the very port the bridge
    // keeps trying.
    const quint16 port = dock.port();
    ASSERT_TRUE(bridge.start(
        config(Json::array({onlyNewTags(reader("dock", port, "continuous")),
                            onlyNewTags(reader("other", other.port(), "continuous"))}))));
    ASSERT_TRUE(waitForSightings("tb/dock/tags", 5)) << bridge.stop().toStdString();

    dock.stop();
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) { return stateIs(messages, "tb/dock/status", "lost"); }, kArrival))
        << bridge.stop().toStdString();
    const Json lost = lastStatus(subscriber.messages(), "tb/dock/status");
    // The pause before the next attempt lies between 1 and 30 seconds, and the status tells how
    // long it is.
    EXPECT_GE(lost["retryInMs"].get<int>(), 1000) << lost.dump();
    EXPECT_LE(lost["retryInMs"].get<int>(), 30000) << lost.dump();
    EXPECT_FALSE(lost["error"].get<std::string>().empty()) << lost.dump();
    // The other reader is not disturbed.
    EXPECT_TRUE(stateIs(subscriber.messages(), "tb/other/status", "connected"));

    simtest::SimProcess back;
    // The same seed and number of tags as before, so to the bridge the same reader with the same
    // population has come back.
    ASSERT_TRUE(back.start({"--model", "MINNOWG2_V2", "--tags", "5", "--seed", "31", "--tcp",
                            QStringLiteral("127.0.0.1:%1").arg(port)}));
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) { return stateIs(messages, "tb/dock/status", "connected"); },
        std::chrono::seconds(40)))
        << bridge.stop().toStdString();
    // The new connection is a new run: every tag once more.
    EXPECT_TRUE(waitForSightings("tb/dock/tags", 10));
}

TEST_F(BridgeMqttTest, ABrokerKilledAndRestartedLosesNothingWithinTheBound) {
    // The subscriber's session outlives the broker's restart, so it sees what the bridge sends
    // whenever that is.
    MqttSubscriber persistent(mqtttest::subscriberNamed("persistent-subscriber", false));
    ASSERT_TRUE(persistent.subscribe(broker.port(), "tb/dock/tags"));
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "5", "--rate", "500"}));
    ASSERT_TRUE(bridge.start(config(Json::array({reader("dock", dock.port(), "continuous")}))));
    // Enough batches have come through to show that the session is working before the broker goes
    // away.
    ASSERT_TRUE(persistent.waitFor([](const auto& m) { return m.size() >= 20; }, kArrival))
        << bridge.stop().toStdString();

    broker.stop();
    // Whatever had reached the subscriber by the time the broker stopped; the hundred messages
    // asked for below come on top of that.
    const std::size_t before = persistent.messages().size();
    // Tag events pile up in the bridge meanwhile.
    QTest::qWait(1500);
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    // Longer than kArrival, because the bridge may be in the middle of a pause between two
    // attempts when the broker returns.
    ASSERT_TRUE(persistent.waitFor([before](const auto& m) { return m.size() >= before + 100; },
                                   std::chrono::seconds(40)))
        << bridge.stop().toStdString();
    bridge.stop();

    std::set<std::uint64_t> sequences;
    for (const ReceivedMessage& message : persistent.messages()) {
        sequences.insert(parse(message)["sequence"].get<std::uint64_t>());
    }
    // Every batch from the first to the last, none missing (a repeat is allowed at QoS 1).
    ASSERT_FALSE(sequences.empty());
    EXPECT_EQ(*sequences.begin(), 1u);
    // In a set that begins at 1, the size equals the largest number only if none is left out: {1,
    // 2, 4} has size 3 and largest 4. Repeats do not matter, as the set takes them once.
    EXPECT_EQ(sequences.size(), *sequences.rbegin());
}

TEST_F(BridgeMqttTest, BeyondTheBoundTheOldestAreDroppedAndTheNumberIsPublished) {
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "5", "--rate", "1000"}));
    // The limit counts sightings. At about 1000 a second, 200 are reached in a fifth of a second,
    // well within the outage of 1.5 s.
    ASSERT_TRUE(bridge.start(config(Json::array({reader("dock", dock.port(), "continuous")}),
                                    Json{{"bufferLimit", 200}})));
    ASSERT_TRUE(waitForSightings("tb/dock/tags", 50)) << bridge.stop().toStdString();

    broker.stop();
    QTest::qWait(1500);
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    MqttSubscriber after(mqtttest::subscriberNamed("after-restart"));
    ASSERT_TRUE(after.subscribe(broker.port(), "tb/dock/dropped"));
    ASSERT_TRUE(after.waitFor([](const auto& m) { return !m.empty(); }, std::chrono::seconds(40)))
        << bridge.stop().toStdString();
    const Json notice = parse(after.messages().front());
    // About 1,500 sightings came in the outage; at most 200 were kept.
    EXPECT_GE(notice["dropped"].get<int>(), 500) << notice.dump();
    EXPECT_EQ(notice["reader"], "dock");
}

// Sightings of every distinct batch, by sequence number (QoS 1 may repeat a batch).
std::uint64_t uniqueSightings(const std::vector<ReceivedMessage>& messages,
                              const std::string& topic) {
    std::map<std::uint64_t, std::uint64_t> batches;
    for (const ReceivedMessage& message : messages) {
        if (message.topic == topic) {
            const Json batch = parse(message);
            std::uint64_t sightings = 0;
            for (const Json& tag : batch["tags"]) {
                sightings += tag["count"].get<std::uint64_t>();
            }
            // Assigned and not added, so a batch that arrives twice counts once: number 7 with 2
            // sightings gives 2 however often it comes. This holds within one run, as the numbers
            // begin again with the next.
            batches[batch["sequence"].get<std::uint64_t>()] = sightings;
        }
    }
    std::uint64_t total = 0;
    for (const auto& [sequence, sightings] : batches) {
        total += sightings;
    }
    return total;
}

std::uint64_t droppedNotices(const std::vector<ReceivedMessage>& messages,
                             const std::string& topic) {
    // Each notice gives the number dropped since the one before, so the sum has to agree with the
    // running total in the status.
    std::uint64_t total = 0;
    for (const ReceivedMessage& message : messages) {
        if (message.topic == topic) {
            total += parse(message)["dropped"].get<std::uint64_t>();
        }
    }
    return total;
}

TEST_F(BridgeMqttTest, ABrokerThatStallsWithTheConnectionUpGetsTheDroppedCountAndEverySighting) {
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "1", "--rate", "2000"}));
    // A small buffer and a window of 16 messages fill quickly at 2,000 sightings a second, and the
    // one-second heartbeat keeps the counts in the status fresh.
    ASSERT_TRUE(bridge.start(config(Json::array({reader("dock", dock.port(), "continuous")}),
                                    Json{{"bufferLimit", 300}, {"window", 16}, {"heartbeat", 1}})));
    // Counted without parsing: the subscriber must keep up with 2,000 messages a second.
    ASSERT_TRUE(subscriber.waitFor(
        [](const std::vector<ReceivedMessage>& messages) {
            return std::count_if(messages.begin(), messages.end(), [](const ReceivedMessage& m) {
                       return m.topic == "tb/dock/tags";
                   }) >= 200;
        },
        kArrival))
        << bridge.stop().toStdString();

    // Stalled, not closed: the bridge's window fills, then its buffer, while the reader goes on.
    broker.pause();
    // The broker goes on before the result is asserted, since a failing ASSERT would leave the
    // test with the broker still paused.
    const bool warned =
        bridge.waitForErr(QStringLiteral("dock: buffer full (300 sightings)"), kArrival);
    broker.resume();
    ASSERT_TRUE(warned) << bridge.stop().toStdString();
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) { return droppedNotices(messages, "tb/dock/dropped") > 0; },
        kArrival))
        << bridge.stop().toStdString();

    // The reader has to stop first: while it delivers, the numbers compared below keep moving and
    // need not agree at any one moment.
    const Json stopped = command("dock", {{"id", "halt"}, {"command", "stop"}});
    ASSERT_EQ(stopped["ok"], true) << stopped.dump();
    // Once nothing is left to send, the counts add up: what arrived and what was dropped is
    // everything the reader delivered. (The predicates stay cheap: the subscriber holds its lock
    // while they run, and a slow one makes the broker drop what it queues for it.)
    Json settled;
    ASSERT_TRUE(subscriber.waitFor(
        [&](const std::vector<ReceivedMessage>& messages) {
            // Four conditions together mark the end: a status is there, the inventory is off,
            // nothing is buffered, and the notices received add up to the number the status gives
            // as dropped.
            const Json status = lastStatus(messages, "tb/dock/status");
            settled = status;
            return status.is_object() && status["running"] == false && status["buffered"] == 0 &&
                   droppedNotices(messages, "tb/dock/dropped") == status["dropped"];
        },
        kArrival))
        << settled.dump() << "\n"
        << bridge.stop().toStdString();
    // Delivered by the reader less dropped by the bridge. With 10,000 sightings and 1,200 dropped,
    // 8,800 must have arrived.
    const std::uint64_t expected =
        settled["sightings"].get<std::uint64_t>() - settled["dropped"].get<std::uint64_t>();
    // The broker has taken everything by now; only its last deliveries may still be on the way.
    EXPECT_TRUE(subscriber.waitFor(
        [&](const auto& messages) { return uniqueSightings(messages, "tb/dock/tags") == expected; },
        kArrival))
        << settled.dump() << " arrived " << uniqueSightings(subscriber.messages(), "tb/dock/tags");
    EXPECT_GT(settled["dropped"].get<std::uint64_t>(), 0u);
    // The bridge's own books must balance too: sent and dropped together are everything it took
    // from the reader.
    EXPECT_EQ(
        settled["sightingsSent"].get<std::uint64_t>() + settled["dropped"].get<std::uint64_t>(),
        settled["sightings"].get<std::uint64_t>());
    const QString err = bridge.stop();
    // The connection stayed up throughout, and the warning was given once.
    EXPECT_FALSE(err.contains(QStringLiteral("Broker connection lost"))) << err.toStdString();
    // Once for the whole stall, although sightings went on being dropped after the first.
    EXPECT_EQ(err.count(QStringLiteral("buffer full")), 1) << err.toStdString();
}

// What waits for the broker's acknowledgement counts against the bound too: a window of 16
// messages of 5 sightings would hold twice the bound of 40 in flight beside a full buffer.
TEST_F(BridgeMqttTest, SightingsInFlightStayWithinTheBoundWhileTheBrokerStalls) {
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "5", "--rate", "2000"}));
    constexpr int kBound = 40;
    ASSERT_TRUE(
        bridge.start(config(Json::array({reader("dock", dock.port(), "continuous")}),
                            Json{{"bufferLimit", kBound}, {"window", 16}, {"heartbeat", 1}})));
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) {
            // The result here is a temporary that may be changed, so a null Json can be indexed
            // and simply compares unequal as long as there is no status.
            return lastStatus(messages, "tb/dock/status")["running"] == true;
        },
        kArrival))
        << bridge.stop().toStdString();
    broker.pause();
    const bool warned =
        bridge.waitForErr(QStringLiteral("dock: buffer full (40 sightings)"), kArrival);
    // Long enough for heartbeats while everything is held; they reach the subscriber once the
    // broker goes on. (On a loaded machine fewer may come: the bound is then checked less.)
    QTest::qWait(2500);
    broker.resume();
    ASSERT_TRUE(warned) << bridge.stop().toStdString();
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) { return droppedNotices(messages, "tb/dock/dropped") > 0; },
        kArrival))
        << bridge.stop().toStdString();
    int statuses = 0;
    for (const ReceivedMessage& message : subscriber.messages()) {
        if (message.topic != "tb/dock/status") {
            continue;
        }
        const Json status = parse(message);
        // A status without this field has nothing to say about the limit, so it is passed over and
        // not counted.
        if (status.contains("buffered")) {
            ++statuses;
            // "buffered" takes in what waits and what is in flight, each of them at most 40, which
            // makes 80. If the window were not held to the limit, 16 messages of 5 sightings would
            // put 80 in flight, and the total could reach 120.
            EXPECT_LE(status["buffered"].get<int>(), 2 * kBound) << status.dump();
        }
    }
    // Makes sure that the loop has checked at least one status, since without any it would pass
    // unseen.
    EXPECT_GT(statuses, 0);
    bridge.stop();
}

TEST_F(BridgeMqttTest, CommandsBeyondTheQueueAreRefusedAtOnceAndTheWaitingOnesAnsweredAtTheStop) {
    simtest::SimProcess slow;
    // Every answer of the reader comes late, so the commands pile up.
    ASSERT_TRUE(slow.start({"--model", "MINNOWG2_V2", "--tags", "1", "--delay", "150"}));
    // Started with every answer 150 ms late, so identifying the reader takes long too, and the
    // wait that follows gets more time than usual.
    ASSERT_TRUE(bridge.start(config(Json::array({reader("dock", slow.port(), "continuous")}))));
    ASSERT_TRUE(subscriber.waitFor(
        [](const auto& messages) { return stateIs(messages, "tb/dock/status", "connected"); },
        std::chrono::seconds(40)))
        << bridge.stop().toStdString();

    // More than the 32 places in the queue and the one command at work can take, so at least 60 -
    // 33 = 27 have to be refused.
    constexpr int kSent = 60;
    for (int id = 1; id <= kSent; ++id) {
        ASSERT_TRUE(subscriber.publish(
            "tb/dock/cmd",
            Json{{"id", id}, {"command", "set"}, {"name", "Region"}, {"value", "FCC"}}.dump()));
    }
    const auto replies = [](const std::vector<ReceivedMessage>& messages) {
        // A list per id, so a command that is answered twice can be told from two commands
        // answered once.
        std::map<int, std::vector<Json>> byId;
        for (const ReceivedMessage& message : messages) {
            if (message.topic == "tb/dock/reply") {
                const Json reply = parse(message);
                byId[reply["id"].get<int>()].push_back(reply);
            }
        }
        return byId;
    };
    const std::string refusal = "Too many commands waiting (32); send the next after a reply";
    const auto refused = [&](const std::vector<ReceivedMessage>& messages) {
        int count = 0;
        for (const auto& [id, answers] : replies(messages)) {
            // Goes by the exact text, so a command that failed for another reason does not count
            // as refused by the queue.
            count += answers.front().value("error", "") == refusal ? 1 : 0;
        }
        return count;
    };
    // At most 32 wait and one runs: the others are told at once.
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto& messages) { return refused(messages) >= kSent - 33; }, kArrival))
        << bridge.stop().toStdString();

    bridge.stop();
    const auto answered = replies(subscriber.messages());
    // Every one of the 60 commands has a reply after the stop, whether it was carried out, refused
    // at once or still waiting when the bridge ended.
    ASSERT_EQ(answered.size(), std::size_t(kSent));
    int stopping = 0;
    for (const auto& [id, answers] : answered) {
        EXPECT_EQ(answers.size(), 1u) << id;
        stopping += answers.front().value("error", "") == "The bridge is stopping" ? 1 : 0;
    }
    // The other side of the limit: at least 32 commands must have found a place, so no more than
    // 28 may be refused.
    EXPECT_LE(refused(subscriber.messages()), kSent - 32);
    // The stop has to come while commands are still waiting, and these must be told so and not be
    // left without an answer.
    EXPECT_GT(stopping, 0);
}

TEST_F(BridgeMqttTest, AKilledBridgeDeliversWhatItsSpoolHeldInOrderAfterTheRestart) {
    // The subscriber's session and its queue outlive the broker's restart.
    MqttSubscriber persistent(mqtttest::subscriberNamed("spool-subscriber", false));
    // Subscribed before the broker stops, so that the session the broker has to bring back is
    // already on record.
    ASSERT_TRUE(persistent.subscribe(broker.port(), "tb/dock/tags"));
    broker.stop();
    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "1", "--rate", "200"}));
    QTemporaryDir spoolDir;
    Json setup = config(Json::array({reader("dock", dock.port(), "continuous")}));
    // With a spool folder, batches are written to a file per reader, named after the reader. Both
    // bridges below use the same folder, and that is how the second finds what the first left
    // behind.
    setup["spool"] = Json{{"dir", spoolDir.path().toStdString()}};
    const QString spoolFile = spoolDir.filePath(QStringLiteral("dock.spool"));

    // The broker is away: everything stays in the spool, until the bridge is killed.
    ASSERT_TRUE(bridge.start(setup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spooled(spoolFile).size() >= 50; }, 15000))
        << bridge.stop().toStdString();
    // Killed outright, so the bridge has no chance to tidy up or write anything more: what is in
    // the file now was there before the kill.
    bridge.process().kill();
    bridge.process().waitForFinished(5000);
    const auto kept = spooled(spoolFile);
    ASSERT_GE(kept.size(), 50u);
    // The entries are kept under a pair of run id and sequence number, and the first entry gives
    // the id of the killed run.
    const std::string firstRun = kept.begin()->first.first;
    // Nothing was acknowledged: the spool holds the run from its first batch on, without a gap.
    std::uint64_t expected = 1;
    // The numbers must run 1, 2, 3 without a gap, and every entry must belong to the same run,
    // which shows that nothing was let go before the broker had taken it.
    for (const auto& [key, message] : kept) {
        EXPECT_EQ(key.first, firstRun);
        EXPECT_EQ(key.second, expected++);
    }

    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    BridgeProcess again;
    ASSERT_TRUE(again.start(setup));
    ASSERT_TRUE(persistent.waitFor(
        [&](const std::vector<ReceivedMessage>& messages) {
            std::size_t fromFirst = 0;
            for (const ReceivedMessage& message : messages) {
                // A search for the run id in the text, which is cheaper than parsing each message
                // again on every call.
                fromFirst += message.payload.find(firstRun) != std::string::npos ? 1 : 0;
            }
            return fromFirst >= kept.size();
        },
        kArrival))
        << again.stop().toStdString();
    again.stop();
    // Every kept batch arrived as it was written, with its run, sequence and time, oldest first,
    // and before anything of the new run.
    std::uint64_t last = 0;
    bool newRunSeen = false;
    std::set<std::uint64_t> delivered;
    for (const ReceivedMessage& message : persistent.messages()) {
        const Json batch = parse(message);
        // Once a message of the new run has been seen, a kept one after it breaks the order, and
        // the flag remembers that moment.
        if (batch["runId"] != firstRun) {
            newRunSeen = true;
            continue;
        }
        EXPECT_FALSE(newRunSeen) << "a kept batch came after the new run's";
        const std::uint64_t sequence = batch["sequence"];
        // Equal is allowed, because a batch may be delivered twice at QoS 1; a smaller number
        // would mean that the order was lost.
        EXPECT_GE(sequence, last) << message.payload;
        last = sequence;
        delivered.insert(sequence);
        const auto original = kept.find({firstRun, sequence});
        if (original != kept.end()) {
            // Byte for byte as it was in the file, so the run, the number and the time are those
            // of the first writing and not made anew on sending.
            EXPECT_EQ(message.payload, original->second);
        }
    }
    EXPECT_EQ(delivered.size(), *delivered.rbegin()) << "a gap in the kept run";
    EXPECT_GE(delivered.size(), kept.size());
    // Delivered and acknowledged: the spool lets go of them.
    EXPECT_EQ(spooled(spoolFile).count({firstRun, 1}), 0u);
}

// Throw-away certificates made with openssl for this test only.
class TestCertificates {
public:
    bool make() {
        const QString ec = QStringLiteral("ec_paramgen_curve:prime256v1");
        QFile ext(path("server.ext"));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1\n");
        ext.close();
        QFile other(path("other.ext"));
        other.open(QIODevice::WriteOnly);
        other.write("subjectAltName=DNS:elsewhere.example\n");
        other.close();
        // The chain of && stops at the first failure, and its order matters: "ca" has to exist
        // before anything can be signed with its key. The second authority signs nothing; it is
        // there to be trusted by mistake.
        return authority("ca") && authority("other-ca") &&
               signed_("server", {"-extfile", path("server.ext")}) && signed_("client", {}) &&
               signed_("elsewhere", {"-extfile", path("other.ext")}) &&
               signed_("expired", {"-extfile", path("server.ext")}, "-1");
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    bool authority(const QString& name) {
        // A self-signed certificate, valid for two days. The key is written without a passphrase,
        // so that it can be used without a prompt.
        return run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", path(name + ".key"), "-out", path(name + ".crt"), "-days",
                    "2", "-subj", "/CN=tagbench test " + name});
    }

    // Signed by "ca"; days -1 makes one that has expired.
    bool signed_(const QString& name, const QStringList& extra, const QString& days = "2") {
        // Two steps, joined by &&: a new key with a signing request, then the certificate made
        // from that request. The extra arguments go to the second step, because that is where the
        // extensions are added.
        return run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", path(name + ".key"), "-out", path(name + ".csr"), "-subj",
                    "/CN=127.0.0.1"}) &&
               run(QStringList{"x509", "-req", "-in", path(name + ".csr"), "-CA", path("ca.crt"),
                               "-CAkey", path("ca.key"), "-CAcreateserial", "-out",
                               path(name + ".crt"), "-days", days} +
                   extra);
    }

    bool run(const QStringList& arguments) {
        QProcess openssl;
        // Errors of openssl come on its standard error, so the channels are merged to have them in
        // the failure message.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        // The exit code means something only after the process has finished, hence the order. If
        // openssl cannot be started, the wait returns false and the test fails there.
        const bool done = openssl.waitForFinished(20000) && openssl.exitCode() == 0;
        EXPECT_TRUE(done) << openssl.readAll().toStdString();
        return done;
    }

    QTemporaryDir m_dir;
};

// Opening for writing empties the file, so a second call replaces the content. The ASSERT leaves
// only this function, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(BridgeTlsTest, ConnectsWithTlsAClientCertificateAndAPasswordFileAndNeverShowsThePassword) {
    const QByteArray password = "Pw-7fq2-never-shown";
    TestCertificates certificates;
    ASSERT_TRUE(certificates.make());
    MosquittoBroker broker;
    // The broker's password file is hashed in place, so the password is on no command line.
    const QString passwords = broker.path(QStringLiteral("passwords"));
    writeFile(passwords, "bridge:" + password + "\n");
    QProcess hash;
    // With -U the tool turns the plain passwords of an existing file into hashes, so the broker
    // must be started after this.
    hash.start(QStringLiteral("mosquitto_passwd"), {"-U", passwords});
    ASSERT_TRUE(hash.waitForFinished(10000) && hash.exitCode() == 0);
    ASSERT_TRUE(broker.start(
        {"cafile " + certificates.path("ca.crt"), "certfile " + certificates.path("server.crt"),
         "keyfile " + certificates.path("server.key"), "require_certificate true",
         "password_file " + passwords, "allow_anonymous false"}))
        << broker.error().toStdString();

    // The broker asks every client for a certificate and a password, so the test's own subscriber
    // needs them as much as the bridge.
    mqtttest::SubscriberOptions options = mqtttest::subscriberNamed("tls-subscriber");
    options.caFile = certificates.path("ca.crt").toStdString();
    options.certFile = certificates.path("client.crt").toStdString();
    options.keyFile = certificates.path("client.key").toStdString();
    options.username = "bridge";
    options.password = password.toStdString();
    MqttSubscriber subscriber(options);
    ASSERT_TRUE(subscriber.subscribe(broker.port(), "tls/#"));

    simtest::SimProcess dock;
    ASSERT_TRUE(dock.start({"--model", "MINNOWG2_V2", "--tags", "3"}));
    QTemporaryDir secrets;
    const QString passwordFile = secrets.filePath(QStringLiteral("broker-password"));
    // The file ends with a line break, as an editor would leave it. The login works only if the
    // bridge does not take that break for a part of the password.
    writeFile(passwordFile, password + "\n");
    Json brokerSection{{"port", broker.port()},
                       {"prefix", "tls"},
                       {"caFile", certificates.path("ca.crt").toStdString()},
                       {"certFile", certificates.path("client.crt").toStdString()},
                       {"keyFile", certificates.path("client.key").toStdString()},
                       {"username", "bridge"},
                       {"passwordFile", passwordFile.toStdString()}};
    const Json config{
        {"broker", brokerSection},
        {"readers", Json::array({onlyNewTags(reader("dock", dock.port(), "continuous"))})}};
    BridgeProcess bridge;
    ASSERT_TRUE(bridge.start(config));
    EXPECT_TRUE(subscriber.waitFor(
        [](const auto& messages) { return sightingsOn(messages, "tls/dock/tags") >= 3; },
        kArrival));
    EXPECT_TRUE(stateIs(subscriber.messages(), "tls/dock/status", "connected"));
    const QString err = bridge.stop();
    EXPECT_FALSE(err.contains(QString::fromLatin1(password))) << err.toStdString();

    // A wrong password: refused, said once in one line, and the password is not in it either.
    writeFile(passwordFile, "wrong-" + password + "\n");
    // The same configuration as before; only the content of the file it points to has changed.
    BridgeProcess refused;
    ASSERT_TRUE(refused.start(config));
    QProcess& process = refused.process();
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    // Read while the process runs, because the refusal has to be seen before the bridge is
    // stopped. What stop() returns is added afterwards, and the line is counted in both together.
    while (!said.contains("not authorised") && clock.elapsed() < 10000) {
        process.waitForReadyRead(200);
        said += process.readAllStandardError();
    }
    const QString all = QString::fromLocal8Bit(said) + refused.stop();
    EXPECT_EQ(all.count(QStringLiteral("dock: Broker 127.0.0.1:%1: refused the connection: not "
                                       "authorised")
                            .arg(broker.port())),
              1)
        << all.toStdString();
    // The wrong password ends with the right one, so this one search would find either of them.
    EXPECT_FALSE(all.contains(QString::fromLatin1(password))) << all.toStdString();
}

TEST(BridgeTlsTest, ABrokerCertificateThatDoesNotVerifyIsNamedOnceAndRetried) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.make());
    // Each row pairs the certificate the broker shows with the authority the bridge trusts, and
    // gives the reason the log must name.
    const struct {
        const char* what;
        const char* serverCertificate;
        const char* trustedAuthority;
        const char* reason;
    } cases[] = {
        // The broker sends its whole chain, whose root this side does not trust.
        {"unknown CA", "server", "other-ca", "self-signed certificate in certificate chain"},
        {"another name", "elsewhere", "ca", "it is not made out to 127.0.0.1"},
        {"expired", "expired", "ca", "certificate has expired"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        MosquittoBroker broker;
        const QString server = QString::fromLatin1(entry.serverCertificate);
        ASSERT_TRUE(broker.start({"cafile " + certificates.path("ca.crt"),
                                  "certfile " + certificates.path(server + ".crt"),
                                  "keyfile " + certificates.path(server + ".key")}))
            << broker.error().toStdString();
        // The reader's port has no simulator behind it; the complaint about the broker's
        // certificate must come regardless of the reader.
        const Json config{
            {"broker",
             {{"port", broker.port()},
              {"prefix", "tls"},
              {"caFile", certificates.path(QString::fromLatin1(entry.trustedAuthority) + ".crt")
                             .toStdString()}}},
            {"readers", Json::array({reader("dock", 1, "continuous")})}};
        BridgeProcess bridge;
        ASSERT_TRUE(bridge.start(config));
        const QString line = QStringLiteral(
                                 "dock: Broker 127.0.0.1:%1: cannot connect: TLS: the broker's "
                                 "certificate did not verify: %2; retrying")
                                 .arg(broker.port())
                                 .arg(QString::fromLatin1(entry.reason));
        EXPECT_TRUE(bridge.waitForErr(line, kArrival)) << bridge.stop().toStdString();
        // Tried again after the back-off: the broker sees a second handshake.
        EXPECT_TRUE(broker.waitForLog(
            [](const QByteArray& log) { return log.count("New connection from 127.0.0.1") >= 2; },
            kArrival));
        const QString err = bridge.stop();
        // Two handshakes have failed by now, for the same reason, and the log has told it once.
        EXPECT_EQ(err.count(QStringLiteral("certificate did not verify")), 1) << err.toStdString();
    }
}

struct BadConfig {
    const char* name;
    const char* json;
    // Text that the one line must contain: the path of the field, or in some cases the path
    // together with the reason.
    const char* field;
};

class BridgeConfigFileTest : public ::testing::TestWithParam<BadConfig> {};

TEST_P(BridgeConfigFileTest, ABadConfigurationGetsOneLineNamingTheField) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("bridge.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().json);
    // Closed before the command starts, so that the content is in the file when the other process
    // reads it.
    file.close();
    clitest::CliRunner cli;
    const auto result = cli.run({"bridge", "--config", file.fileName()});
    EXPECT_EQ(result.status, 2) << result.describe();
    // Fatal, because front() in the next checks needs a line to look at.
    ASSERT_EQ(result.errLines().size(), 1) << result.describe();
    EXPECT_TRUE(result.errLines().front().contains(QString::fromLatin1(GetParam().field)))
        << result.describe();
    EXPECT_TRUE(result.errLines().front().contains(file.fileName())) << result.describe();
    // Complaints belong on standard error; anything on standard output could be taken for a result
    // by a script.
    EXPECT_TRUE(result.out.isEmpty()) << result.describe();
}

TEST(BridgeConfigLimitsTest, DeepHugeAndDeviceFilesAreRefusedInOneLineWithoutGrowing) {
    QTemporaryDir dir;
    const auto written = [&](const char* name, const QByteArray& content) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(test::writeFile(path, content));
        return path;
    };
    // Once a crash (exit 139) and 800 MB before the refusal.
    const QString deep = written(
        "deep.json", R"({"broker": {"host": )" + test::nestedArrays(100000) +
                         R"(}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux"}]})");
    // 10,485,760 opening brackets are both too large and too deep. The expected message is the one
    // about size, so that check has to come before the parsing.
    const QString huge = written("huge.json", QByteArray(10 * 1024 * 1024, '['));
    // Here the whole line is compared and not just a part. The device file never ends, so it has
    // to be turned away by its type before any reading.
    const std::pair<QString, QString> cases[] = {
        {deep, "Bridge configuration " + deep + ": the file nests deeper than 16 levels"},
        {huge, "Bridge configuration " + huge + " is larger than 1048576 bytes"},
        {"/dev/zero", "Bridge configuration /dev/zero is not a regular file"},
    };
    clitest::CliRunner cli;
    for (const auto& [path, message] : cases) {
        const auto result = cli.run({"bridge", "--config", path});
        EXPECT_EQ(result.status, 2) << result.describe();
        EXPECT_EQ(result.errLines(), QStringList{message}) << result.describe();
        EXPECT_TRUE(result.out.isEmpty()) << result.describe();
    }
    // 512 MB, in kilobytes. The files are harmless only if they are refused before they are turned
    // into a tree in memory, and the peak shows whether that was so.
    EXPECT_LT(clitest::peakChildResidentKb(), 512 * 1024);
}

// Each row has a single fault, so the line can name one field. /etc/passwd stands in wherever a
// certificate or key path has to pass the check for a readable file, which lets the check go on to
// the next field: with a good caFile the complaint must be about certFile. An entry in a list is
// named with its index, as in readers[0].tcp.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeConfigFileTest,
    ::testing::Values(
        BadConfig{"NotJson", "{\"broker\": ", "not valid JSON"},
        BadConfig{"NoReaders", R"({"broker": {}, "readers": []})", "readers"},
        BadConfig{
            "BadInventory",
            R"({"broker": {}, "readers": [{"name": "a", "tcp": "127.0.0.1:1", "inventory": "fast"}]})",
            "readers[0].inventory"},
        BadConfig{
            "BothAddresses",
            R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "serial": "/dev/x", "inventory": "mux"}]})",
            "readers[0].tcp"},
        BadConfig{
            "BadPort",
            R"({"broker": {"port": 70000}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux"}]})",
            "broker.port"},
        BadConfig{
            "Misspelt",
            R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux", "rsi": true}]})",
            "readers[0].rsi"},
        BadConfig{"NameWithSlash",
                  R"({"broker": {}, "readers": [{"name": "a/b", "tcp": "h", "inventory": "mux"}]})",
                  "readers[0].name"},
        BadConfig{
            "MissingCaFile",
            R"({"broker": {"caFile": "/nonexistent/ca.pem"}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux"}]})",
            "broker.caFile /nonexistent/ca.pem cannot be read: No such file or directory"},
        BadConfig{
            "MissingCertFile",
            R"({"broker": {"caFile": "/etc/passwd", "certFile": "/nonexistent/c.pem", "keyFile": "/etc/passwd"}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux"}]})",
            "broker.certFile /nonexistent/c.pem cannot be read"},
        BadConfig{
            "MissingKeyFile",
            R"({"broker": {"caFile": "/etc/passwd", "certFile": "/etc/passwd", "keyFile": "/nonexistent/k.pem"}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux"}]})",
            "broker.keyFile /nonexistent/k.pem cannot be read"},
        BadConfig{
            "CaFileADirectory",
            R"({"broker": {"caFile": "/etc"}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux"}]})",
            "broker.caFile /etc is not a regular file"},
        BadConfig{
            "IntervalOfAContinuousReader",
            R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux", "interval": 2}]})",
            "readers[0].interval is only for single inventories"},
        BadConfig{
            "IntervalTooShort",
            R"({"broker": {}, "readers": [{"name": "a", "tcp": "h", "inventory": "single", "interval": 0}]})",
            "readers[0].interval must be a number of seconds from 0.05 to 3600"},
        BadConfig{
            "SpoolInNoFolder",
            R"({"broker": {}, "spool": {"dir": "/nonexistent/spool"}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux"}]})",
            "spool.dir /nonexistent/spool is not a folder this bridge may write to"},
        BadConfig{
            "QosTwo",
            R"({"broker": {"qos": {"tags": 2}}, "readers": [{"name": "a", "tcp": "h", "inventory": "mux"}]})",
            "broker.qos.tags"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tagbench
