// A fleet through one bridge: N simulated readers streaming continuous inventories at a given
// rate each, one tagbench-cli bridge, a local mosquitto broker and a subscriber counting what
// arrives. Run on demand; the test suite runs it once short (TAGBENCH_BENCH_SHORT set: two
// readers at 500 sightings/s for ten seconds):
//
//     bridge_fleet_bench [--seconds 300] [--readers 8] [--rate 5000] [--tags 50] [--qos 1]
//     bridge_fleet_bench --scenario overload-1     # 8 readers of 1-tag batches, 40,000 messages/s
//     bridge_fleet_bench --scenario overload-50    # 8 readers of 50-tag batches, 480,000
//     sightings/s
//     bridge_fleet_bench --report unique --events  # one record per tag and second, zone events
//     bridge_fleet_bench --mux                     # multiplexed, as the events run, for a baseline
//     bridge_fleet_bench --scenario unique-events  # 8 readers x 5,000/s, fields of 500, with EPCIS
//     bridge_fleet_bench --epcis                   # EPCIS documents of every interval as well
//
// Prints one line every ten seconds and a summary: sightings received against those the
// simulators were asked for, the bridge's own account (read from the readers, delivered, dropped,
// still buffered when it stopped), the time commands take to be answered while it streams, how
// long SIGTERM takes, the bridge's CPU time per sighting and its resident memory. Every ten
// seconds one reader is stopped and, three seconds later, started again; the others are asked to
// identify, one a second. With --events, each reader in turn is stopped and started once a
// second instead, so that its whole field departs and arrives again, and the delay from each
// sighting (the time an arrival carries: when the bridge read it) to its event reaching the
// subscriber is measured. TAGBENCH_CLI and TAGBENCH_SIM run other builds of the programs.

#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include "support/mqtt_broker.h"

namespace {

struct Options {
    int seconds = 300;
    int readers = 8;
    int rate = 5000;
    int tags = 50;
    int qos = 1;
    bool unique = false;
    bool events = false;
    // Multiplexed inventories of a four-antenna model; always with events.
    bool mux = false;
    // EPCIS documents of each interval's tags on the epcis topic.
    bool epcis = false;
};

// Loads the bridge cannot carry: it must shed and count, and stay in charge.
struct Scenario {
    const char* name;
    Options options;
};
constexpr Scenario kScenarios[] = {
    {"overload-1", {60, 8, 5000, 1, 1}},
    // About twice what one core carries in 50-tag batches.
    {"overload-50", {60, 8, 60000, 50, 1}},
    {"unique-events", {60, 8, 5000, 500, 1, true, true, false, true}},
};

Options parse(const QStringList& arguments) {
    Options options;
    // A short run only shows that the fleet still streams end to end.
    if (!qEnvironmentVariableIsEmpty("TAGBENCH_BENCH_SHORT")) {
        options = Options{10, 2, 500, 20};
    }
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        const std::array flags{std::pair{"--events", &Options::events},
                               std::pair{"--mux", &Options::mux},
                               std::pair{"--epcis", &Options::epcis}};
        const auto flag = std::find_if(flags.begin(), flags.end(), [&](const auto& entry) {
            return arguments.at(i) == QLatin1String(entry.first);
        });
        if (flag != flags.end()) {
            options.*(flag->second) = true;
            --i;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            break;
        }
        const int value = arguments.at(i + 1).toInt();
        if (arguments.at(i) == QLatin1String("--seconds")) {
            options.seconds = value;
        } else if (arguments.at(i) == QLatin1String("--readers")) {
            options.readers = value;
        } else if (arguments.at(i) == QLatin1String("--rate")) {
            options.rate = value;
        } else if (arguments.at(i) == QLatin1String("--tags")) {
            options.tags = value;
        } else if (arguments.at(i) == QLatin1String("--qos")) {
            options.qos = value;
        } else if (arguments.at(i) == QLatin1String("--report")) {
            options.unique = arguments.at(i + 1) == QLatin1String("unique");
        } else if (arguments.at(i) == QLatin1String("--scenario")) {
            for (const Scenario& scenario : kScenarios) {
                if (arguments.at(i + 1) == QLatin1String(scenario.name)) {
                    options = scenario.options;
                }
            }
        }
    }
    options.mux = options.mux || options.events;
    return options;
}

// Adds up the "count" of every tag in every tags message, without building JSON trees, so the
// counting takes little of the machine the bridge is measured on; keeps each reader's last status
// and times the replies to the commands it sends.
class FleetWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Two connections: the tags at QoS 0, so that the broker does not hold them back for this
    // subscriber, and the statuses and replies at QoS 1 on their own, so that no flood of tags
    // queued for a slow subscriber crowds them out.
    explicit FleetWatch(quint16 port)
        : m_tags(open(port, "fleet-bench-tags", {"fleet/+/tags", "fleet/+/events", "fleet/+/epcis"},
                      0)),
          m_control(open(port, "fleet-bench-control", {"fleet/+/status", "fleet/+/reply"}, 1)) {}
    ~FleetWatch() {
        for (mosquitto* client : {m_tags, m_control}) {
            mosquitto_disconnect(client);
            mosquitto_loop_stop(client, true);
            mosquitto_destroy(client);
        }
    }
    quint64 sightings() const { return m_sightings.load(); }
    quint64 messages() const { return m_messages.load(); }
    quint64 events() const { return m_events.load(); }
    quint64 epcisDocuments() const { return m_epcis.load(); }

    // Milliseconds from each arrival's sighting to its receipt here.
    std::vector<double> arrivalDelays() {
        const std::lock_guard lock(m_mutex);
        return m_arrivalDelays;
    }

    void command(const std::string& reader, const std::string& command) {
        const std::lock_guard lock(m_mutex);
        const int id = ++m_lastId;
        m_sent[id] = Sent{Clock::now(), command};
        const std::string payload = nlohmann::json{{"id", id}, {"command", command}}.dump();
        mosquitto_publish(m_control, nullptr, ("fleet/" + reader + "/cmd").c_str(),
                          int(payload.size()), payload.data(), 1, false);
    }

    // Milliseconds of every answered command, and how many are still unanswered, by command.
    struct Latencies {
        std::vector<double> answered;
        std::size_t unanswered = 0;
        // Answered with "ok": false, and the first such answer's error.
        std::size_t failed = 0;
        std::string error;
    };
    std::map<std::string, Latencies> latencies() {
        const std::lock_guard lock(m_mutex);
        std::map<std::string, Latencies> result = m_latencies;
        for (const auto& [id, sent] : m_sent) {
            ++result[sent.command].unanswered;
        }
        return result;
    }

    std::map<std::string, nlohmann::json> statuses() {
        const std::lock_guard lock(m_mutex);
        return m_status;
    }

private:
    mosquitto* open(quint16 port, const char* id, std::initializer_list<const char*> topics,
                    int qos) {
        mosquitto_lib_init();
        mosquitto* client = mosquitto_new(id, true, this);
        mosquitto_message_callback_set(client, [](mosquitto*, void* self,
                                                  const mosquitto_message* message) {
            static_cast<FleetWatch*>(self)->received(
                message->topic, static_cast<const char*>(message->payload), message->payloadlen);
        });
        mosquitto_connect(client, "127.0.0.1", port, 30);
        for (const char* topic : topics) {
            mosquitto_subscribe(client, nullptr, topic, qos);
        }
        mosquitto_loop_start(client);
        return client;
    }

    void received(const std::string_view topic, const char* data, int length) {
        const std::string_view text(data, std::size_t(length));
        if (topic.ends_with("/tags")) {
            count(text);
            return;
        }
        if (topic.ends_with("/events")) {
            event(text);
            return;
        }
        if (topic.ends_with("/epcis")) {
            ++m_epcis;
            return;
        }
        const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
        if (!message.is_object()) {
            return;
        }
        const std::lock_guard lock(m_mutex);
        if (topic.ends_with("/status") && message.contains("reader")) {
            m_status[message["reader"].get<std::string>()] = message;
        } else if (topic.ends_with("/reply") && message["id"].is_number_integer()) {
            const auto sent = m_sent.find(message["id"].get<int>());
            if (sent != m_sent.end()) {
                Latencies& latencies = m_latencies[sent->second.command];
                latencies.answered.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent->second.at)
                        .count());
                if (message.value("ok", false) != true) {
                    ++latencies.failed;
                    if (latencies.error.empty()) {
                        latencies.error = message.value("error", std::string("no error text"));
                    }
                }
                m_sent.erase(sent);
            }
        }
    }

    void count(const std::string_view text) {
        static constexpr std::string_view key = "\"count\":";
        quint64 total = 0;
        for (std::size_t at = text.find(key); at != std::string_view::npos;
             at = text.find(key, at + 1)) {
            total += std::strtoull(text.data() + at + key.size(), nullptr, 10);
        }
        m_sightings += total;
        ++m_messages;
    }

    void event(const std::string_view text) {
        ++m_events;
        if (text.find("\"arrived\"") == std::string_view::npos) {
            return;
        }
        const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
        if (!message.is_object() || !message["time"].is_string()) {
            return;
        }
        const QDateTime seen = QDateTime::fromString(
            QString::fromStdString(message["time"].get<std::string>()), Qt::ISODateWithMs);
        const double delay = double(seen.msecsTo(QDateTime::currentDateTimeUtc()));
        const std::lock_guard lock(m_mutex);
        m_arrivalDelays.push_back(delay);
    }

    std::atomic<quint64> m_sightings{0};
    std::atomic<quint64> m_events{0};
    std::atomic<quint64> m_epcis{0};
    std::vector<double> m_arrivalDelays;
    std::atomic<quint64> m_messages{0};
    std::mutex m_mutex;
    int m_lastId = 0;
    struct Sent {
        Clock::time_point at;
        std::string command;
    };
    std::map<int, Sent> m_sent;
    std::map<std::string, Latencies> m_latencies;
    std::map<std::string, nlohmann::json> m_status;
    // Last: connected once the counters above exist.
    mosquitto* m_tags;
    mosquitto* m_control;
};

struct ProcessSample {
    double cpuSeconds = 0;
    long rssKiB = 0;
};

// Reads the CPU time used since the process started and its current resident memory. CPU time is a
// running total, so callers subtract an earlier sample. A file that cannot be opened leaves its
// figure at 0.
ProcessSample sample(qint64 pid) {
    ProcessSample result;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // Fields after the command name, which is in parentheses and may hold blanks.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Index 0 is the process state, which puts user time at 11 and system time at 12, both in
        // clock ticks. With 100 ticks a second, 250 and 50 give 3.0 seconds.
        if (fields.size() > 12) {
            result.cpuSeconds = double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) /
                                double(::sysconf(_SC_CLK_TCK));
        }
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                // Skips the six characters of the label and the padding, then keeps the number
                // before the unit: "VmRSS:   5120 kB" gives 5120.
                result.rssKiB = line.mid(6).trimmed().split(' ').front().toLong();
            }
        }
    }
    return result;
}

// The command of each second of a ten-second block: one reader is stopped and started again.
constexpr std::array<const char*, 10> kCommands{"identify", "identify", "stop",     "identify",
                                                "identify", "start",    "identify", "identify",
                                                "identify", "identify"};

QString program(const char* variable, const char* built) {
    const QString path = qEnvironmentVariable(variable);
    return path.isEmpty() ? QString::fromUtf8(built) : path;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const Options options = parse(QCoreApplication::arguments());

    tagbench::mqtttest::MosquittoBroker broker;
    if (!broker.start()) {
        std::fprintf(stderr, "broker did not start: %s\n", qPrintable(broker.error()));
        return 1;
    }
    std::vector<std::unique_ptr<QProcess>> sims;
    nlohmann::json readers = nlohmann::json::array();
    for (int i = 0; i < options.readers; ++i) {
        auto sim = std::make_unique<QProcess>();
        // Multiplexed (--mux, and with --events): the tags sit at four antennas.
        sim->start(program("TAGBENCH_SIM", TAGBENCH_SIM_PATH),
                   {"--model", options.mux ? "KESTREL_LR" : "MINNOWG2_V2", "--tags",
                    QString::number(options.tags), "--seed", QString::number(i + 1), "--rate",
                    QString::number(options.rate), "--tcp", "127.0.0.1:0"});
        if (!sim->waitForReadyRead(5000)) {
            std::fprintf(stderr, "simulator %d did not start\n", i);
            return 1;
        }
        const auto port = QRegularExpression(QStringLiteral(":(\\d+)$"))
                              .match(QString::fromLatin1(sim->readLine().trimmed()));
        nlohmann::json reader{{"name", "reader" + std::to_string(i + 1)},
                              {"tcp", "127.0.0.1:" + port.captured(1).toStdString()},
                              {"inventory", options.mux ? "mux" : "continuous"}};
        if (options.unique) {
            reader["report"] = {{"mode", "unique"}, {"intervalMs", 1000}};
        }
        if (options.events) {
            reader["events"] = {{"departAfterMs", 3000},
                                {"zones", {{"1", "dock-in"}, {"2", "dock-out"}}}};
        }
        if (options.epcis) {
            reader["epcis"] = {{"readPoint", "urn:epc:id:sgln:0614141.00777." + std::to_string(i)},
                               {"bizLocation", "urn:epc:id:sgln:0614141.00777.0"},
                               {"bizStep", "receiving"},
                               {"disposition", "in_progress"}};
        }
        readers.push_back(std::move(reader));
        sims.push_back(std::move(sim));
    }
    const nlohmann::json config{{"broker",
                                 {{"port", broker.port()},
                                  {"prefix", "fleet"},
                                  {"qos", options.qos},
                                  {"clientId", "fleet"},
                                  {"heartbeat", 2}}},
                                {"readers", readers}};
    QFile configFile(broker.path(QStringLiteral("bridge.json")));
    configFile.open(QIODevice::WriteOnly);
    configFile.write(QByteArray::fromStdString(config.dump()));
    configFile.close();

    FleetWatch counter(broker.port());
    QProcess bridge;
    bridge.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bridge.start(program("TAGBENCH_CLI", TAGBENCH_CLI_PATH),
                 {"bridge", "--config", configFile.fileName()});
    if (!bridge.waitForStarted(5000)) {
        std::fprintf(stderr, "bridge did not start\n");
        return 1;
    }
    QElapsedTimer startedClock;
    startedClock.start();
    // Until every reader streams: the first ten seconds are not measured.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const quint64 startSightings = counter.sightings();
    const ProcessSample startSample = sample(bridge.processId());
    QElapsedTimer clock;
    clock.start();
    long rssMin = startSample.rssKiB;
    long rssMax = startSample.rssKiB;
    std::printf("%8s %14s %12s %10s\n", "seconds", "sightings/s", "bridge CPU", "RSS KiB");
    quint64 lastSightings = startSightings;
    const quint64 startMessages = counter.messages();
    const quint64 startEvents = counter.events();
    const quint64 startEpcis = counter.epcisDocuments();
    const std::size_t startArrivals = counter.arrivalDelays().size();
    for (int block = 0; clock.elapsed() < qint64(options.seconds) * 1000; ++block) {
        // A command once a second while the fleet streams: a stop and a start to this block's
        // reader, an identify to each reader in turn; with events a stop and a start to each
        // reader in turn.
        for (std::size_t i = 0; i < kCommands.size(); ++i) {
            if (options.events) {
                const std::string name = "reader" + std::to_string(int(i) % options.readers + 1);
                counter.command(name, "stop");
                counter.command(name, "start");
            } else {
                const std::string_view word = kCommands[i];
                const int reader = word == "identify" ? int(i) : block;
                counter.command("reader" + std::to_string(reader % options.readers + 1),
                                std::string(word));
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        const ProcessSample now = sample(bridge.processId());
        const quint64 sightings = counter.sightings();
        rssMin = std::min(rssMin, now.rssKiB);
        rssMax = std::max(rssMax, now.rssKiB);
        std::printf(
            "%8.0f %14.0f %11.0f%% %10ld\n", double(clock.elapsed()) / 1000.0,
            double(sightings - lastSightings) / 10.0,
            100.0 * (now.cpuSeconds - startSample.cpuSeconds) / (double(clock.elapsed()) / 1000.0),
            now.rssKiB);
        std::fflush(stdout);
        lastSightings = sightings;
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    const ProcessSample endSample = sample(bridge.processId());
    const quint64 received = counter.sightings() - startSightings;
    const double asked = double(options.readers) * double(options.rate) * seconds;
    const double cpu = endSample.cpuSeconds - startSample.cpuSeconds;
    std::printf("\n%d readers x %d sightings/s for %.0f s\n", options.readers, options.rate,
                seconds);
    std::printf("received %llu of %.0f sightings asked of the simulators: %.1f%%\n",
                static_cast<unsigned long long>(received), asked, 100.0 * double(received) / asked);
    std::printf("bridge CPU %.1f s: %.2f us per sighting (%.0f%% of one core)\n", cpu,
                1e6 * cpu / double(received ? received : 1), 100.0 * cpu / seconds);
    std::printf("bridge RSS: %ld KiB after warm-up, %ld KiB at the end, %ld..%ld KiB\n",
                startSample.rssKiB, endSample.rssKiB, rssMin, rssMax);
    std::printf("tags messages: %.0f/s (%.1f sightings each); events messages: %.0f/s\n",
                double(counter.messages() - startMessages) / seconds,
                double(received) / double(std::max<quint64>(counter.messages() - startMessages, 1)),
                double(counter.events() - startEvents) / seconds);
    if (options.epcis) {
        std::printf("EPCIS documents: %.1f/s\n",
                    double(counter.epcisDocuments() - startEpcis) / seconds);
    }
    std::vector<double> delays = counter.arrivalDelays();
    delays.erase(delays.begin(),
                 delays.begin() + qsizetype(std::min(startArrivals, delays.size())));
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
        std::printf(
            "sighting to arrival event: %zu arrivals, p50 %.0f ms, p99 %.0f ms, slowest "
            "%.0f ms\n",
            delays.size(), delays[delays.size() / 2], delays[delays.size() * 99 / 100],
            delays.back());
    }

    for (auto& [word, latencies] : counter.latencies()) {
        std::vector<double>& sorted = latencies.answered;
        std::sort(sorted.begin(), sorted.end());
        if (!sorted.empty()) {
            std::printf("%s: %zu answered, median %.0f ms, slowest %.0f ms; %zu unanswered",
                        word.c_str(), sorted.size(), sorted[sorted.size() / 2], sorted.back(),
                        latencies.unanswered);
            if (latencies.failed > 0) {
                std::printf("; %zu failed, first: %s", latencies.failed, latencies.error.c_str());
            }
            std::printf("\n");
        } else {
            std::printf("%s: none answered, %zu unanswered\n", word.c_str(), latencies.unanswered);
        }
    }

    QElapsedTimer stopping;
    stopping.start();
    bridge.terminate();
    const bool ended = bridge.waitForFinished(20000);
    std::printf("SIGTERM: %s after %lld ms\n", ended ? "ended" : "still running",
                static_cast<long long>(stopping.elapsed()));
    if (!ended) {
        bridge.kill();
        bridge.waitForFinished(5000);
    }
    // The status each reader published last (its stop) holds the bridge's own account.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    quint64 read = 0;
    quint64 delivered = 0;
    quint64 dropped = 0;
    quint64 buffered = 0;
    for (const auto& [name, status] : counter.statuses()) {
        read += status.value("sightings", quint64(0));
        delivered += status.value("sightingsSent", quint64(0));
        dropped += status.value("dropped", quint64(0));
        buffered += status.value("buffered", quint64(0));
    }
    const quint64 arrived = counter.sightings();
    std::printf(
        "bridge account: %llu sightings read from the readers (%.1f%% of those asked "
        "over the whole run); %llu delivered, %llu dropped and counted, %llu buffered at "
        "the stop: %.2f%% accounted for\n",
        static_cast<unsigned long long>(read),
        100.0 * double(read) /
            (double(options.readers) * double(options.rate) *
             double(startedClock.elapsed() - stopping.elapsed()) / 1000.0),
        static_cast<unsigned long long>(delivered), static_cast<unsigned long long>(dropped),
        static_cast<unsigned long long>(buffered),
        100.0 * double(delivered + dropped + buffered) / double(read ? read : 1));
    std::printf(
        "subscriber received %llu sightings over the whole run (%.2f%% of those the bridge "
        "read)\n",
        static_cast<unsigned long long>(arrived),
        100.0 * double(arrived) / double(read ? read : 1));
    for (const auto& sim : sims) {
        sim->kill();
        sim->waitForFinished(5000);
    }
    broker.stop();
    return 0;
}
