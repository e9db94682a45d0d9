/*
 * Runs one bridge per configured reader and a single announcer, all under one run id. A reload
 * compares the newly read file with the running bridges, stops those that are gone or differ,
 * swaps the configuration in and starts whatever m_readers then lacks. Since names() and the
 * announcer work from m_config, the swap has to come after the stopping and before the starting.
 * stop() ends everything and gives the exit status.
 */
#include "bridge_fleet.h"

#include <QElapsedTimer>
#include <algorithm>

#include "bridge_client_id.h"
#include "bridge_log.h"
#include "bridge_message.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

// For all goodbyes of the readers to the broker together, after the readers stopped, and then the
// bridge's own: with the readers' second the stop stays within two.
constexpr std::chrono::milliseconds kGoodbyeLimit{500};
constexpr std::chrono::milliseconds kAnnouncerGoodbye{250};

// What remains of the time all readers share, never under 10 ms: 480 ms in, it gives 20; 700 ms
// in, 10 and not -200.
std::chrono::milliseconds leftOf(const QElapsedTimer& clock) {
    return std::chrono::milliseconds(std::max<qint64>(kGoodbyeLimit.count() - clock.elapsed(), 10));
}

void sayTakenOver(const QString& clientId, const QByteArray& birth) {
    // Parsed without exceptions: a payload that is not JSON becomes a discarded value, which is no
    // object, so the fields show as "?".
    const nlohmann::json other = nlohmann::json::parse(birth.begin(), birth.end(), nullptr, false);
    const auto field = [&other](const char* key) {
        return QString::fromStdString(other.is_object() ? other.value(key, "?") : "?");
    };
    bridgeLog(LogLevel::warning,
              QStringLiteral("another bridge took over client id %1 (host %2, started %3, run %4); "
                             "this one stops and leaves the broker to it")
                  .arg(clientId, field("host"), field("started"), field("runId")));
}

}  // namespace

BridgeFleet::BridgeFleet(QString path, BridgeConfig config, JsonOutput& output)
    : m_path(std::move(path)), m_config(std::move(config)), m_output(output), m_runId(newRunId()) {}

BridgeFleet::~BridgeFleet() = default;

void BridgeFleet::start() {
    startAnnouncer();
    for (const BridgeReader& reader : m_config.readers) {
        startReader(reader);
    }
}

void BridgeFleet::startAnnouncer() {
    m_announcer = std::make_unique<BridgeAnnouncer>(m_config.broker, m_runId, names());
    QObject::connect(m_announcer.get(), &BridgeAnnouncer::takenOver, this,
                     [this](const QByteArray& birth) {
                         // Set before the signal goes out: a slot that calls stop() directly has
                         // to find it, or goodbyes would go out on the other bridge's topics.
                         m_takenOver = true;
                         sayTakenOver(m_config.broker.endpoint.clientId, birth);
                         emit takenOver();
                     });
    m_announcer->start();
}

void BridgeFleet::startReader(const BridgeReader& reader) {
    auto bridge = std::make_unique<ReaderBridge>(reader, m_config.broker, m_runId, m_output);
    // A name not seen before gets a zero entry here; after a reload the entry holds the number
    // taken from the stopped bridge.
    bridge->continueSequence(m_sequences[reader.name]);
    bridge->start();
    m_readers[reader.name] = std::move(bridge);
}

// Read from the configuration, not from m_readers: the announcer is made before the first bridge
// exists.
QStringList BridgeFleet::names() const {
    QStringList result;
    for (const BridgeReader& reader : m_config.readers) {
        result.append(reader.name);
    }
    return result;
}

QCoro::Task<void> BridgeFleet::reload() {
    BridgeConfig next;
    try {
        next = loadBridgeConfig(m_path);
        if (next.broker.endpoint.clientId.isEmpty()) {
            next.broker.endpoint.clientId = keptClientId(m_path);
        }
    } catch (const UsageError& error) {
        bridgeLog(
            LogLevel::error,
            QStringLiteral("reload refused, the running configuration stays: ") + error.message());
        co_return;
    }
    // Each bridge is given the broker when it is made, so a change here restarts them all.
    const bool brokerChanged = next.broker.source != m_config.broker.source ||
                               next.broker.endpoint.password != m_config.broker.endpoint.password ||
                               next.broker.endpoint.clientId != m_config.broker.endpoint.clientId;
    std::map<QString, const BridgeReader*> wanted;
    for (const BridgeReader& reader : next.readers) {
        wanted[reader.name] = &reader;
    }
    Readers leaving;
    QStringList removed;
    QStringList changed;
    for (auto it = m_readers.begin(); it != m_readers.end();) {
        const auto kept = wanted.find(it->first);
        const bool gone = kept == wanted.end();
        const bool differs =
            !gone && (brokerChanged || kept->second->source != it->second->config().source);
        if (gone || differs) {
            (gone ? removed : changed).append(it->first);
            // A removed reader's entry stays as well, so one that returns by a later reload goes
            // on from it.
            m_sequences[it->first] = it->second->sequence();
            leaving.push_back(std::move(it->second));
            it = m_readers.erase(it);
        } else {
            ++it;
        }
    }
    co_await stopReaders(std::move(leaving), true);
    QStringList added;
    // Taken before m_config is replaced, since names() reads it. A changed reader is missing from
    // m_readers just like a new one; only this list tells them apart.
    const QStringList before = names();
    m_config = std::move(next);
    if (brokerChanged) {
        m_announcer->stop(kGoodbyeLimit);
        startAnnouncer();
    } else {
        m_announcer->setReaders(names());
    }
    for (const BridgeReader& reader : m_config.readers) {
        if (!m_readers.contains(reader.name)) {
            if (!before.contains(reader.name)) {
                added.append(reader.name);
            }
            startReader(reader);
        }
    }
    // Untouched is what is left over: 5 bridges now, less 1 added and 2 changed, makes 2.
    bridgeLog(LogLevel::info,
              QStringLiteral("configuration reloaded: %1 added, %2 removed, %3 changed, %4 "
                             "untouched")
                  .arg(added.isEmpty() ? QStringLiteral("none") : added.join(QLatin1Char(' ')),
                       removed.isEmpty() ? QStringLiteral("none") : removed.join(QLatin1Char(' ')),
                       changed.isEmpty() ? QStringLiteral("none") : changed.join(QLatin1Char(' ')))
                  .arg(qsizetype(m_readers.size()) - added.size() - changed.size()));
}

QCoro::Task<void> BridgeFleet::stopReaders(Readers readers, bool publish) {
    // All at once: each is bounded, so the whole stop is too.
    std::vector<QCoro::Task<void>> stopping;
    for (const auto& reader : readers) {
        // A QCoro task runs from the call to its first suspension, so all are under way before the
        // first is awaited: three that need a second each take about one, not three.
        stopping.push_back(reader->stopReader());
    }
    for (const QCoro::Task<void>& task : stopping) {
        co_await task;
    }
    QElapsedTimer clock;
    clock.start();
    for (const auto& reader : readers) {
        if (publish) {
            reader->stopPublisher(leftOf(clock));
        } else {
            // Not a word on the topics: they are the other bridge's now.
            reader->yieldPublisher();
        }
    }
}

QCoro::Task<int> BridgeFleet::stop() {
    Readers all;
    for (auto& [name, reader] : m_readers) {
        // Leaves null pointers in the map, so it is cleared before anything is awaited.
        all.push_back(std::move(reader));
    }
    m_readers.clear();
    const bool publish = !m_takenOver;
    co_await stopReaders(std::move(all), publish);
    if (!publish) {
        m_announcer->yield();
        co_return kTakenOverStatus;
    }
    m_announcer->stop(kAnnouncerGoodbye);
    co_return 0;
}

}  // namespace tagbench::cli
