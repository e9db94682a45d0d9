// A fleet through one bridge: N simulated readers streaming continuous inventories at a given
// rate each, one tagbench-cli bridge, a local mosquitto broker and a subscriber counting what
// arrives. Run on demand; the test suite runs it once short (TAGBENCH_BENCH_SHORT set: two
// readers at 500 sightings/s for ten seconds):
//
//     bridge_fleet_bench [--seconds 300] [--readers 8] [--rate 5000] [--tags 50]
//
// Prints one line every ten seconds and a summary: sightings received against those the
// simulators were asked for, the bridge's CPU time per sighting and its resident memory.

#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <atomic>
#include <cstdio>
#include <memory>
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
};

// Returns the full-size defaults, replaced as a whole by the short set when the environment asks
// for it, and then changed one by one by the command line.
Options parse(const QStringList& arguments) {
    Options options;
    // A short run only shows that the fleet still streams end to end.
    if (!qEnvironmentVariableIsEmpty("TAGBENCH_BENCH_SHORT")) {
        // The values stand in field order: seconds, readers, rate, tags. Arguments still override
        // them, because they are read afterwards.
        options = Options{10, 2, 500, 20};
    }
    // Arguments are read in pairs from index 1, after the program name. The bound `i + 1` leaves
    // out a last name that has no value. An unknown name is passed over together with its value,
    // and text that is not a number reads as 0.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const int value = arguments.at(i + 1).toInt();
        if (arguments.at(i) == QLatin1String("--seconds")) {
            options.seconds = value;
        } else if (arguments.at(i) == QLatin1String("--readers")) {
            options.readers = value;
        } else if (arguments.at(i) == QLatin1String("--rate")) {
            options.rate = value;
        } else if (arguments.at(i) == QLatin1String("--tags")) {
            options.tags = value;
        }
    }
    return options;
}

// Adds up the "count" of every tag in every tags message, without building JSON trees, so the
// counting takes little of the machine the bridge is measured on.
class SightingCounter {
public:
    // The object passes itself to mosquitto_new, and the library hands that pointer back to the
    // callback as `self`. The callback is set before the network thread starts, so no message can
    // arrive without a handler. The `+` in the topic stands for exactly one level, so one
    // subscription covers every name directly under "fleet".
    explicit SightingCounter(quint16 port) {
        mosquitto_lib_init();
        m_client = mosquitto_new("fleet-bench-counter", true, this);
        mosquitto_message_callback_set(
            m_client, [](mosquitto*, void* self, const mosquitto_message* message) {
                static_cast<SightingCounter*>(self)->count(
                    static_cast<const char*>(message->payload), message->payloadlen);
            });
        mosquitto_connect(m_client, "127.0.0.1", port, 30);
        mosquitto_subscribe(m_client, nullptr, "fleet/+/tags", 1);
        mosquitto_loop_start(m_client);
    }
    ~SightingCounter() {
        // The network thread has to end before the client is destroyed, since it works on that
        // client and calls back into this object.
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, true);
        mosquitto_destroy(m_client);
    }
    quint64 sightings() const { return m_sightings.load(); }
    quint64 messages() const { return m_messages.load(); }

private:
    // Runs on mosquitto's network thread. It searches the payload as plain text for the key and
    // reads the number right behind it: a payload with "count":3 and "count":12 adds 15.
    void count(const char* data, int length) {
        static constexpr char key[] = "\"count\":";
        const std::string_view text(data, std::size_t(length));
        quint64 total = 0;
        for (std::size_t at = text.find(key); at != std::string_view::npos;
             at = text.find(key, at + 1)) {
            // sizeof counts the closing zero byte, so one is taken off to land just behind the
            // colon. strtoull stops at the first character that is not a digit.
            total += std::strtoull(data + at + sizeof(key) - 1, nullptr, 10);
        }
        // The message's sum is added in one step, so a reader on another thread sees all of a
        // message's sightings or none.
        m_sightings += total;
        ++m_messages;
    }

    mosquitto* m_client = nullptr;
    // Atomic because the network thread writes the totals while the main thread reads them.
    std::atomic<quint64> m_sightings{0};
    std::atomic<quint64> m_messages{0};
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

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const Options options = parse(QCoreApplication::arguments());

    tagbench::mqtttest::MosquittoBroker broker;
    // The broker comes first because the counter and the bridge's configuration both need its
    // port.
    if (!broker.start()) {
        std::fprintf(stderr, "broker did not start: %s\n", qPrintable(broker.error()));
        return 1;
    }
    std::vector<std::unique_ptr<QProcess>> sims;
    nlohmann::json readers = nlohmann::json::array();
    for (int i = 0; i < options.readers; ++i) {
        auto sim = std::make_unique<QProcess>();
        // Port 0 lets the system choose a free port, so the simulators cannot collide. Each one
        // also gets its own seed.
        sim->start(QStringLiteral(TAGBENCH_SIM_PATH),
                   {"--model", "MINNOWG2_V2", "--tags", QString::number(options.tags), "--seed",
                    QString::number(i + 1), "--rate", QString::number(options.rate), "--tcp",
                    "127.0.0.1:0"});
        // The chosen port is known only from the simulator's first output, so nothing goes on
        // until that arrives.
        if (!sim->waitForReadyRead(5000)) {
            std::fprintf(stderr, "simulator %d did not start\n", i);
            return 1;
        }
        const auto port = QRegularExpression(QStringLiteral(":(\\d+)$"))
                              .match(QString::fromLatin1(sim->readLine().trimmed()));
        readers.push_back({{"name", "reader" + std::to_string(i + 1)},
                           {"tcp", "127.0.0.1:" + port.captured(1).toStdString()},
                           {"inventory", "continuous"}});
        // The vector owns the processes. An early return destroys it, and a QProcess kills its
        // process if that is still running.
        sims.push_back(std::move(sim));
    }
    const nlohmann::json config{
        {"broker",
         {{"port", broker.port()}, {"prefix", "fleet"}, {"qos", 1}, {"clientId", "fleet"}}},
        {"readers", readers}};
    QFile configFile(broker.path(QStringLiteral("bridge.json")));
    configFile.open(QIODevice::WriteOnly);
    configFile.write(QByteArray::fromStdString(config.dump()));
    // Closing writes out the buffered text, which must be on disk before the bridge opens the
    // file.
    configFile.close();

    SightingCounter counter(broker.port());
    QProcess bridge;
    bridge.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bridge.start(QStringLiteral(TAGBENCH_CLI_PATH), {"bridge", "--config", configFile.fileName()});
    if (!bridge.waitForStarted(5000)) {
        std::fprintf(stderr, "bridge did not start\n");
        return 1;
    }
    // Until every reader streams: the first ten seconds are not measured.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    // Every later figure is a difference from these two baselines, which keeps warm-up sightings
    // and start-up CPU time out of the results.
    const quint64 startSightings = counter.sightings();
    const ProcessSample startSample = sample(bridge.processId());
    QElapsedTimer clock;
    clock.start();
    long rssMin = startSample.rssKiB;
    long rssMax = startSample.rssKiB;
    std::printf("%8s %14s %12s %10s\n", "seconds", "sightings/s", "bridge CPU", "RSS KiB");
    quint64 lastSightings = startSightings;
    // The time is checked only between ten-second sleeps, so a run ends on a whole step: 25
    // seconds asked for gives about 30 measured.
    while (clock.elapsed() < qint64(options.seconds) * 1000) {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const ProcessSample now = sample(bridge.processId());
        const quint64 sightings = counter.sightings();
        rssMin = std::min(rssMin, now.rssKiB);
        rssMax = std::max(rssMax, now.rssKiB);
        // The sighting rate covers the last interval alone, while the CPU share is the average
        // since the measurement began. 100% is one core fully used.
        std::printf(
            "%8.0f %14.0f %11.0f%% %10ld\n", double(clock.elapsed()) / 1000.0,
            double(sightings - lastSightings) / 10.0,
            100.0 * (now.cpuSeconds - startSample.cpuSeconds) / (double(clock.elapsed()) / 1000.0),
            now.rssKiB);
        std::fflush(stdout);
        lastSightings = sightings;
    }
    // The totals use the time that really passed, not the option, so an overrun raises the asked
    // count as well: 8 readers at 5000 for 300 s make 12,000,000.
    const double seconds = double(clock.elapsed()) / 1000.0;
    const ProcessSample endSample = sample(bridge.processId());
    const quint64 received = counter.sightings() - startSightings;
    const double asked = double(options.readers) * double(options.rate) * seconds;
    const double cpu = endSample.cpuSeconds - startSample.cpuSeconds;
    std::printf("\n%d readers x %d sightings/s for %.0f s\n", options.readers, options.rate,
                seconds);
    std::printf("received %llu of %.0f sightings asked of the simulators: %.1f%%\n",
                static_cast<unsigned long long>(received), asked, 100.0 * double(received) / asked);
    // With nothing received the divisor becomes 1 instead of 0. As an example, 12 s of CPU for
    // 6,000,000 sightings is 2.00 us each.
    std::printf("bridge CPU %.1f s: %.2f us per sighting (%.0f%% of one core)\n", cpu,
                1e6 * cpu / double(received ? received : 1), 100.0 * cpu / seconds);
    std::printf("bridge RSS: %ld KiB after warm-up, %ld KiB at the end, %ld..%ld KiB\n",
                startSample.rssKiB, endSample.rssKiB, rssMin, rssMax);

    // The bridge is asked to exit while its broker and readers still run. The broker stops last,
    // after its client and the simulators.
    bridge.terminate();
    bridge.waitForFinished(10000);
    for (const auto& sim : sims) {
        sim->kill();
        sim->waitForFinished(5000);
    }
    broker.stop();
    return 0;
}
