/*
 * Keeps one reader connected, runs its inventory, publishes what it reads and answers commands.
 * start() launches connectReader(), which ends either in a work() coroutine or, through
 * readerLost(), in the m_retry timer that calls it again; m_state tells which phase holds. A new
 * connection, a loss and a stop each raise m_generation, and a worker with an older number ends
 * itself. Batches enter at onBatch() and go on to the EPCIS feed, the interval aggregator or a
 * message of their own, while onCommand() queues requests that the worker runs one at a time. The
 * object can be destroyed while a coroutine is suspended, so the long-running ones test a QPointer
 * to it before they touch members again.
 */
#include "reader_bridge.h"

#include <QPointer>
#include <QRandomGenerator>
#include <array>
#include <chrono>
#include <cstdio>
#include <variant>

#include <qcoro/qcorotimer.h>

#include "bridge_log.h"
#include "bridge_message.h"
#include "comm_failure_watch.h"
#include "json_output.h"
#include "report_message.h"
#include "rfid/detached_task.h"
#include "rfid/uhf_inventory_result.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/inventory/inventory_notifier.h"
#include "setting_writer.h"
#include "signal_wait.h"

namespace tagbench::cli {

namespace {

constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kRetryLimit{30000};
constexpr double kJitter = 0.25;
// A switch is one short command; this only keeps a silent reader from holding the connect.
constexpr std::chrono::milliseconds kSwitchLimit{5000};
// The worker looks at the connection at least this often while nothing happens.
constexpr std::chrono::milliseconds kIdleWake{1000};
// After a failed single inventory, before the next one.
constexpr std::chrono::milliseconds kFailurePause{1000};
// On the way out the reader gets this long to stop its inventory.
constexpr std::chrono::milliseconds kStopLimit{1000};
// Commands waiting for the reader; one beyond is answered at once. A reader serves one command
// at a time, so more than a few waiting only means a sender that does not wait for its replies.
constexpr std::size_t kMaxWaitingCommands = 32;
// Tags one EPCIS feed keeps at a time (an interval's, or those present); a dock door sees
// hundreds, and a document of this many is some hundreds of kilobytes.
constexpr std::size_t kMaxEpcisTags = 10000;
// Tags kept per interval and tags followed for zone events, per reader: a dock door or portal
// sees some thousands at most.
constexpr std::size_t kMaxTrackedTags = 100000;

using Action = QCoro::Task<void> (services::InventoryNotifier::*)();
using Running = bool (services::InventoryNotifier::*)() const;

// The inventory service's operations for each kind the bridge runs; single inventories are
// repeated by the bridge itself.
struct InventoryKind {
    BridgeInventory kind;
    Action single;
    Action start;
    Action stop;
    Running running;
};

// A null pointer says that the kind has no such operation, and callers test for it before the
// call. For single, startInventory() and stopInventory() then return true without touching the
// service, and inventoryRunning() answers with m_wantRunning.
constexpr std::array kInventoryKinds{
    InventoryKind{BridgeInventory::single, &services::InventoryNotifier::inventory, nullptr,
                  nullptr, nullptr},
    InventoryKind{BridgeInventory::continuous, nullptr,
                  &services::InventoryNotifier::startContInventory,
                  &services::InventoryNotifier::stopContInventory,
                  &services::InventoryNotifier::isContInventoryRunning},
    InventoryKind{BridgeInventory::mux, nullptr,
                  &services::InventoryNotifier::startContMuxInventory,
                  &services::InventoryNotifier::stopContMuxInventory,
                  &services::InventoryNotifier::isContMuxInventoryRunning},
};

// A kind without an entry gets the first one, single, so the order of the table matters to this
// fallback.
const InventoryKind& inventoryKind(BridgeInventory kind) {
    for (const InventoryKind& entry : kInventoryKinds) {
        if (entry.kind == kind) {
            return entry;
        }
    }
    return kInventoryKinds.front();
}

// The state's number is the index, so the names have to stay in the order of State's enumerators;
// at() throws std::out_of_range for a number beyond the last name.
const char* stateName(int state) {
    // A stopped reader is offline, as its last will says when the bridge ends without stopping.
    static constexpr std::array names{"idle", "connecting", "connected", "lost", "offline"};
    return names.at(std::size_t(state));
}

// Strings are tested first because dump() would put them in quotes: "abc" gives abc, true gives
// true and 25 gives 25. Arrays, objects and null also come out as their JSON text.
QString settingValue(const nlohmann::json& value) {
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return QString::fromStdString(value.dump());
}

}  // namespace

// The handler returns the fields of a successful reply or throws; execute() adds "ok" and turns an
// exception into the error reply, so handlers do neither themselves.
struct ReaderBridge::CommandKind {
    const char* word;
    QCoro::Task<nlohmann::ordered_json> (ReaderBridge::*run)(const Request&);
};

// A further command needs the array size raised in both the return type and the table, and its
// word added to the list in execute()'s error text.
const std::array<ReaderBridge::CommandKind, 7>& ReaderBridge::commandKinds() {
    static const std::array<CommandKind, 7> kinds{
        CommandKind{"start", &ReaderBridge::runStart},
        CommandKind{"stop", &ReaderBridge::runStop},
        CommandKind{"set", &ReaderBridge::runSet},
        CommandKind{"identify", &ReaderBridge::runIdentify},
        CommandKind{"get-inputs", &ReaderBridge::runGetInputs},
        CommandKind{"set-output", &ReaderBridge::runSetOutput},
        CommandKind{"get-settings", &ReaderBridge::runGetSettings},
    };
    return kinds;
}

// Builds and wires the parts; connecting and publishing begin with start(). The EPCIS feed, the
// capture, the aggregator and the zone events are created only when the configuration asks for
// them, and a null pointer tells later code that the feature is off. The config parameter is moved
// from in the first initialiser, so everything after it reads m_config.
ReaderBridge::ReaderBridge(BridgeReader config, const BridgeBroker& broker, const QString& runId,
                           JsonOutput& output, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_messages(*m_services.snackBarProvider(), m_config.name + QStringLiteral(": ")),
      m_session(m_services, m_messages, output),
      m_publisher(broker, m_config.name, runId),
      m_backoff(kFirstRetry, kRetryLimit, kJitter,
                [] { return QRandomGenerator::global()->generateDouble(); }) {
    m_runId = runId;
    m_inputs = InputWatch(m_config.inputPoll);
    m_messages.setWriter([](bool error, const QString& line) {
        bridgeLog(error ? LogLevel::error : LogLevel::info, line);
    });
    m_uptime.start();
    m_heartbeat.setInterval(std::chrono::seconds(broker.heartbeatSeconds));
    QObject::connect(&m_heartbeat, &QTimer::timeout, this, &ReaderBridge::heartbeat);
    // One shot, because readerLost() starts it anew after each failed attempt with the next delay
    // from m_backoff.
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, this, [this] {
        rfid::startDetached(connectReader(), m_config.name + QStringLiteral(" reconnect"));
    });
    QObject::connect(m_services.connectionProvider(), &services::DeviceConnector::changed, this,
                     &ReaderBridge::onConnectorChanged);
    QObject::connect(&m_publisher, &BridgePublisher::commandReceived, this,
                     &ReaderBridge::onCommand);
    if (const std::optional<EpcisSettings>& epcis = m_config.epcis) {
        m_epcis = makeEpcisFeed(epcis->per, kMaxEpcisTags);
        m_epcisInterval.setInterval(epcis->interval);
        QObject::connect(&m_epcisInterval, &QTimer::timeout, this,
                         &ReaderBridge::epcisIntervalEnded);
        if (!epcis->captureUrl.isEmpty()) {
            m_capture = std::make_unique<EpcisCapture>(
                EpcisCapture::Options{epcis->captureUrl, epcis->captureAuth});
            QObject::connect(m_capture.get(), &EpcisCapture::reported, this,
                             [this](LogLevel level, const QString& line) { say(line, level); });
        }
    }
    // Zone events need the aggregator even where unique reports are not published, since
    // endInterval() feeds them its records. So wherever m_zoneEvents is set, m_aggregator is set
    // too, and code that has returned on a null aggregator has no events to look after.
    if (m_config.report.mode == ReportMode::unique || m_config.events) {
        m_aggregator = std::make_unique<ReportAggregator>(kMaxTrackedTags,
                                                          QDateTime::currentMSecsSinceEpoch());
        m_intervalTick.setInterval(m_config.report.interval);
        QObject::connect(&m_intervalTick, &QTimer::timeout, this, &ReaderBridge::endInterval);
    }
    if (m_config.events) {
        m_zoneEvents =
            std::make_unique<ZoneEvents>(*m_config.events, kMaxTrackedTags,
                                         [this](const ZoneEvent& event) { publishEvent(event); });
    }
}

ReaderBridge::~ReaderBridge() = default;

// Does not wait for the reader: the connect runs as a detached coroutine, and its outcome shows in
// m_state and the published status.
void ReaderBridge::start() {
    m_publisher.start();
    m_heartbeat.start();
    if (m_epcis) {
        m_epcisInterval.start();
    }
    if (m_aggregator) {
        m_intervalTick.start();
    }
    rfid::startDetached(connectReader(), m_config.name + QStringLiteral(" connect"));
}

QCoro::Task<void> ReaderBridge::stopReader() {
    const QPointer<ReaderBridge> self(this);
    // Read before m_state is overwritten, as only a connected reader has an inventory to stop.
    const bool wasConnected = m_state == State::connected;
    // Set before the first co_await, so whatever runs meanwhile sees it: onCommand() refuses new
    // requests, a connect under way finds that it is no longer connecting and returns, and
    // onConnectorChanged() does not take the disconnect below for a loss.
    m_state = State::stopped;
    ++m_generation;
    m_retry.stop();
    m_heartbeat.stop();
    m_epcisInterval.stop();
    // Brings the worker out of its wait at once; it then finds the raised m_generation and ends
    // instead of sleeping out its time.
    emit wake();
    for (const Request& request : m_requests) {
        reply(request.id, {{"ok", false}, {"error", "The bridge is stopping"}});
    }
    m_requests.clear();
    if (wasConnected && inventoryRunning()) {
        // Made before the stop is launched, because the signal can come before the co_await: for
        // single inventories stopInventory() has nothing to wait for. If the reader takes longer
        // than kStopLimit, the shutdown goes on without it.
        SignalWait stopped(this, &ReaderBridge::inventoryStopped, kStopLimit);
        rfid::startDetached(stopInventoryAndTell(), m_config.name + QStringLiteral(" stop"));
        co_await stopped;
        if (!self) {
            co_return;
        }
    }
    // Kept connected until the inventory had its chance to stop, so batches delivered in the
    // meantime still reach the EPCIS feed and the interval that are closed next.
    QObject::disconnect(m_batches);
    if (m_epcis) {
        // The interval under way ends with the reader: its tags are published, not lost.
        epcisIntervalEnded();
    }
    endInventory();
    m_intervalTick.stop();
    co_await m_session.disconnect();
    if (!self) {
        co_return;
    }
    // An attempt under way ends within one of the identification's waits once its link is
    // closed; it is let end here, not left waiting when the program goes.
    if (m_connecting) {
        // ConnectAttempt's destructor emits connectEnded() on whichever way the attempt ends; the
        // time limit keeps a hanging attempt from blocking the exit.
        SignalWait ended(this, &ReaderBridge::connectEnded, kStopLimit);
        co_await ended;
    }
}

// The final status is composed at this call, so stopReader() has to run first for it to say
// "offline" with the reason "stopped".
void ReaderBridge::stopPublisher(std::chrono::milliseconds limit) {
    m_publisher.stop(statusJson(), limit);
}

void ReaderBridge::yieldPublisher() {
    m_publisher.yield();
}

// Turns the end of stopInventory() into a signal, which lets stopReader() wait for it with a time
// limit. Whether the reader really stopped is not passed on.
QCoro::Task<void> ReaderBridge::stopInventoryAndTell() {
    const QPointer<ReaderBridge> self(this);
    co_await stopInventory();
    if (self) {
        emit inventoryStopped();
    }
}

// --- Reader connection -------------------------------------------------------------------------

namespace {

// Marks a connection attempt as under way until its coroutine ends, whichever way it ends.
class ConnectAttempt {
public:
    ConnectAttempt(QPointer<ReaderBridge> bridge, bool& connecting, void (ReaderBridge::*ended)())
        : m_bridge(std::move(bridge)), m_connecting(connecting), m_ended(ended) {
        m_connecting = true;
    }
    ConnectAttempt(const ConnectAttempt&) = delete;
    ConnectAttempt& operator=(const ConnectAttempt&) = delete;
    // The flag is cleared before the signal is emitted, so a receiver already finds m_connecting
    // false. With the bridge gone, neither is touched.
    ~ConnectAttempt() {
        if (m_bridge) {
            m_connecting = false;
            (m_bridge.data()->*m_ended)();
        }
    }

private:
    QPointer<ReaderBridge> m_bridge;
    // Refers to a member of the bridge, so it may be used only while m_bridge is not null.
    bool& m_connecting;
    void (ReaderBridge::*m_ended)();
};

}  // namespace

// Goes ahead only from idle or lost, which makes a surplus call harmless to an attempt or a
// connection that already exists. After each co_await the state is compared again, since
// stopReader() may have run in between; the coroutine then leaves without scheduling a retry.
QCoro::Task<void> ReaderBridge::connectReader() {
    const QPointer<ReaderBridge> self(this);
    if (m_state == State::stopped || m_state == State::connecting || m_state == State::connected) {
        co_return;
    }
    // Created after the early return above, so a call that does nothing neither sets m_connecting
    // nor emits connectEnded().
    const ConnectAttempt attempt(self, m_connecting, &ReaderBridge::connectEnded);
    m_state = State::connecting;
    publishStatus();
    // The count is noted before the attempt so that newErrorSince() can tell an error of this
    // attempt from an older one.
    const int errorsBefore = m_messages.errorCount();
    const bool connected = co_await m_session.connect(m_config.connection);
    if (!self || m_state != State::connecting) {
        co_return;
    }
    if (connected) {
        co_await prepareReader();
        if (!self || m_state != State::connecting) {
            co_return;
        }
    }
    services::ReaderDeviceConnector* connector = m_services.connectionProvider();
    const std::shared_ptr<reader::Reader> reader = connector->reader();
    // Looked at after prepareReader() because the link may have dropped during it.
    // onConnectorChanged() acts only in state connected, so a loss while still connecting has to
    // be caught here.
    if (!connected || !reader ||
        connector->connectionState() != services::DeviceConnectionState::connected) {
        readerLost(
            newErrorSince(errorsBefore, QStringLiteral("Could not connect to ") + address()));
        co_return;
    }
    // Undoes what readerLost() set: messages are logged again, the next loss is logged even if its
    // reason is the same as before, and the backoff starts over. The -1 in m_retryMs keeps the
    // retry fields out of the status.
    m_messages.setQuiet(false);
    m_toldLost.clear();
    m_state = State::connected;
    m_error.clear();
    m_retryMs = -1;
    m_backoff.reset();
    // Connected before the inventory service subscribes, so every batch is seen here exactly
    // as the reader delivered it.
    QObject::disconnect(m_batches);
    m_batches = QObject::connect(reader.get(), &reader::Reader::batchReceived, this,
                                 &ReaderBridge::onBatch);
    say(QStringLiteral("reader connected"));
    restartInputWatch();
    // Raised before the inventory is started, so that a loss or stop during that await is noticed
    // by comparing the numbers.
    const int generation = ++m_generation;
    m_notRunning.clear();
    // A stop command outlives the connection: m_wantRunning stays false over a reconnect, and the
    // inventory is not started until a start command comes.
    if (!m_wantRunning) {
        m_notRunning = QStringLiteral("stopped by a command");
    } else if (m_config.inventory != BridgeInventory::single) {
        const int errorsBefore = m_messages.errorCount();
        const bool running = co_await startInventory();
        // Whoever raised the generation has already set the new state and published it; going on
        // would start a worker for a connection that is over.
        if (!self || generation != m_generation) {
            co_return;
        }
        if (!running) {
            m_notRunning =
                newErrorSince(errorsBefore, QStringLiteral("The inventory did not start"));
        }
    }
    publishStatus();
    // The worker runs even when the inventory did not start, so that commands, among them another
    // start, are still served. Requests left in the queue by an earlier connection are taken up
    // here as well.
    rfid::startDetached(work(generation), m_config.name + QStringLiteral(" worker"));
}

QCoro::Task<void> ReaderBridge::prepareReader() {
    // Brings the reader to the configured switches and settings before it counts as connected.
    // Nothing here makes the connect fail: a switch that is not confirmed within kSwitchLimit is
    // passed over, and the next step follows.
    const QPointer<ReaderBridge> self(this);
    services::ReaderConfigNotifier* config = m_services.readerConfigProvider();
    const std::shared_ptr<reader::Reader> reader = m_services.connectionProvider()->reader();
    if (reader && reader->settings().isUhfDevice()) {
        // Each switch is sent by the service on its own; the next waits for the service to tell
        // that the first is through, as the reader takes one command at a time.
        using Setter = void (services::ReaderConfigNotifier::*)(bool);
        using Getter = bool (services::ReaderConfigNotifier::*)() const;
        const std::array<std::tuple<std::optional<bool>, Getter, Setter>, 2> switches{
            std::tuple{m_config.tid, &services::ReaderConfigNotifier::withTid,
                       &services::ReaderConfigNotifier::setWithTid},
            std::tuple{m_config.rssi, &services::ReaderConfigNotifier::withRssi,
                       &services::ReaderConfigNotifier::setWithRssi},
        };
        for (const auto& [wanted, get, set] : switches) {
            // An option left out of the configuration leaves the reader as it is, and a switch
            // that already has the wanted value needs no command and no wait.
            if (!wanted || (config->*get)() == *wanted) {
                continue;
            }
            SignalWait written(config, &services::ReaderConfigNotifier::changed, kSwitchLimit);
            (config->*set)(*wanted);
            co_await written;
            if (!self) {
                co_return;
            }
        }
    }
    for (const auto& [name, value] : m_config.settings) {
        const SettingOutcome outcome = co_await writeSetting(*config, name, value);
        if (!self) {
            co_return;
        }
        // Only outcomes whose text is used from the outcome itself are logged here. For a refused
        // setting the words are looked for among the services' messages, as runSet() does.
        if (outcome.kind == SettingOutcome::Kind::unavailable ||
            outcome.kind == SettingOutcome::Kind::invalidValue) {
            say(outcome.text);
        }
    }
}

// Only a connected reader can be lost here. While connecting, connectReader() judges the outcome
// itself, and when stopped the disconnect is wanted.
void ReaderBridge::onConnectorChanged() {
    const services::DeviceConnectionState state =
        m_services.connectionProvider()->connectionState();
    if (m_state == State::connected && state == services::DeviceConnectionState::disconnected) {
        readerLost(m_messages.lastError().isEmpty() ? QStringLiteral("Connection lost")
                                                    : m_messages.lastError());
    }
}

// The common path of a failed attempt and a broken connection. It leaves the state at lost, the
// worker ended and the retry timer armed. The queue of requests is left as it is.
void ReaderBridge::readerLost(const QString& what) {
    // The services' words, the address, and the transport's cause when it gave one.
    const QString cause = CommFailureWatch::take(address());
    const QString reason = what + QStringLiteral(", ") + address() +
                           (cause.isEmpty() ? QString() : QStringLiteral(": ") + cause);
    QObject::disconnect(m_batches);
    // An attempt that failed never got as far as an inventory. For a real connection the last
    // interval is published and the tags are departed before the state changes.
    if (m_state == State::connected) {
        endInventory();
    }
    m_state = State::lost;
    ++m_generation;
    emit wake();
    const auto delay = m_backoff.next();
    // The delay is not part of the compared reason, so a reader that stays away for one and the
    // same reason is logged once, not at every retry. A different reason is logged again.
    if (reason != m_toldLost) {
        say(QStringLiteral("reader lost (%1); retrying, first in %2 s")
                .arg(reason)
                .arg(double(delay.count()) / 1000.0, 0, 'f', 1),
            LogLevel::warning);
        m_toldLost = reason;
    }
    // What the services say on the next attempts is the same story again.
    m_messages.setQuiet(true);
    // m_error goes when the reader is connected again, while m_lastError stays, so the status can
    // still tell what the last trouble was.
    m_error = reason;
    m_lastError = reason;
    m_retryMs = delay.count();
    publishStatus();
    m_retry.start(delay);
}

// --- Worker and inventories --------------------------------------------------------------------

QCoro::Task<void> ReaderBridge::work(int generation) {
    // Serves one thing at a time, in the order of requests, due inputs, then a single inventory,
    // because the reader takes one command at a time. Each step goes back to the loop's head,
    // where self and the generation are checked before a member is used again. In continuous and
    // mux mode the tags arrive through onBatch() without the worker.
    const QPointer<ReaderBridge> self(this);
    while (self && generation == m_generation) {
        if (!m_requests.empty()) {
            // Taken out before the await, as onCommand() may append to the queue and stopReader()
            // may clear it while the command runs.
            Request request = std::move(m_requests.front());
            m_requests.pop_front();
            co_await execute(std::move(request));
            continue;
        }
        if (m_inputs.due()) {
            co_await readInputs();
            continue;
        }
        if (m_config.inventory == BridgeInventory::single && m_wantRunning) {
            // One inventory per interval; commands are served while waiting for the next.
            const qint64 left =
                m_lastSingle.isValid() ? m_config.interval.count() - m_lastSingle.elapsed() : 0;
            if (left <= 0) {
                // Started before the inventory, so the interval runs from start to start. With an
                // interval of 500 ms, an inventory that took 200 ms leaves 300 ms to wait; one
                // that took 700 ms leaves -200, and the next follows at once.
                m_lastSingle.start();
                co_await singleInventory();
                continue;
            }
            SignalWait next(this, &ReaderBridge::wake,
                            m_inputs.waitAtMost(std::chrono::milliseconds(left)));
            co_await next;
            continue;
        }
        // Nothing suspends between the look at m_requests and the making of this wait, so a
        // command cannot slip in unnoticed between the two. Whether a signal or the time limit
        // ended it does not matter: the loop looks at everything again.
        SignalWait woken(this, &ReaderBridge::wake, m_inputs.waitAtMost(kIdleWake));
        co_await woken;
    }
}

// Runs one inventory and hands the whole table to onBatch() as a single batch. Results are dropped
// if the connection changed during the await.
QCoro::Task<void> ReaderBridge::singleInventory() {
    const QPointer<ReaderBridge> self(this);
    const int generation = m_generation;
    services::InventoryNotifier* inventory = m_services.inventoryProvider();
    const int errorsBefore = m_messages.errorCount();
    // The table holds this inventory's rows only: each tag once, with its sightings.
    inventory->clearInventory();
    co_await inventory->inventory();
    if (!self || generation != m_generation) {
        co_return;
    }
    // A new error discards this inventory's rows. The pause is spent inside the worker, so waiting
    // commands are held up by it; it counts towards the interval, as m_lastSingle is already
    // running.
    if (m_messages.errorCount() > errorsBefore) {
        co_await QCoro::sleepFor(kFailurePause);
        co_return;
    }
    onBatch(inventory->results());
}

// The service has no running state for repeated single inventories, so for them the wish,
// m_wantRunning, is the answer. It can be true without a connection.
bool ReaderBridge::inventoryRunning() {
    const InventoryKind& kind = inventoryKind(m_config.inventory);
    if (!kind.running) {
        return m_wantRunning;
    }
    return (m_services.inventoryProvider()->*kind.running)();
}

// The start operation itself returns nothing, so success is read from the service's running state
// after the await. Why it failed has to be found through newErrorSince().
QCoro::Task<bool> ReaderBridge::startInventory() {
    const InventoryKind& kind = inventoryKind(m_config.inventory);
    if (!kind.start) {
        co_return true;
    }
    services::InventoryNotifier* inventory = m_services.inventoryProvider();
    co_await (inventory->*kind.start)();
    co_return (inventory->*kind.running)();
}

// True without any action for single inventories: what ends those is m_wantRunning turning false
// or the worker ending.
QCoro::Task<bool> ReaderBridge::stopInventory() {
    const InventoryKind& kind = inventoryKind(m_config.inventory);
    if (!kind.stop) {
        co_return true;
    }
    services::InventoryNotifier* inventory = m_services.inventoryProvider();
    co_await (inventory->*kind.stop)();
    co_return !(inventory->*kind.running)();
}

// The branches do not exclude each other: with zone events on and report mode every, a batch goes
// both to the aggregator and out as a message.
void ReaderBridge::onBatch(const reader::InventoryBatch& batch) {
    // EPCIS keeps its own intervals, whatever the tags topic reports.
    observeEpcis(batch);
    if (m_aggregator) {
        addToInterval(batch);
    }
    if (m_config.report.mode == ReportMode::every) {
        publishBatch(batch);
    }
}

void ReaderBridge::addToInterval(const reader::InventoryBatch& rows) {
    const services::ReaderConfigNotifier* config = m_services.readerConfigProvider();
    const bool withTid = config->withTid();
    const bool withRssi = config->withRssi();
    // publishBatch() counts the sightings in mode every. Counting here only in mode unique keeps a
    // batch that passes through both from counting twice: a row with count 3 adds 3, not 6.
    const bool counted = m_config.report.mode == ReportMode::unique;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const rfid::InventoryResultPtr& row : rows) {
        if (!row) {
            continue;
        }
        std::optional<TagSighting> sighting = sightingOf(*row, withTid, withRssi, now);
        if (!sighting) {
            continue;
        }
        // Has to come before add(). Decoding is done only for a key not held yet, so further
        // sightings of a held tag in the interval cost no decoding.
        if (!m_aggregator->holds(sighting->key)) {
            if (const auto* uhf = dynamic_cast<const rfid::UhfInventoryResult*>(row.get())) {
                sighting->decoded = uhf->decodedEpc();
            }
        }
        m_aggregator->add(*sighting);
        if (m_zoneEvents) {
            m_zoneEvents->sighted(*sighting);
        }
        if (counted) {
            m_sightings += quint64(sighting->count);
        }
    }
}

// Runs on the interval timer and from endInventory(), and needs m_aggregator to be set. Zone
// events get the records before the report is signalled and published, also when no tag was seen.
void ReaderBridge::endInterval() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const IntervalReport report = m_aggregator->take(now);
    if (m_zoneEvents) {
        m_zoneEvents->tick(report.records, now);
    }
    emit intervalReported(report);
    if (m_config.report.mode == ReportMode::unique) {
        publishInterval(report);
    }
    // Both notices are taken before the test; asked inside the || below, the second would be left
    // standing whenever the first is set.
    const bool overflow = m_aggregator->takeOverflowNotice();
    const bool untracked = m_zoneEvents && m_zoneEvents->takeOverflowNotice();
    if (overflow || untracked) {
        say(QStringLiteral("more than %1 tags at once; sightings of further tags are counted as "
                           "untracked, not reported")
                .arg(kMaxTrackedTags),
            LogLevel::warning);
    }
}

void ReaderBridge::publishInterval(const IntervalReport& report) {
    IntervalMessages messages = intervalBatches(report, m_config.name, m_runId,
                                                m_config.report.maxMessageBytes, m_sequence);
    // Warns only the first time, which is why the count is added after the test: with 2 oversized
    // records in the first report the total becomes 2, and later ones are only counted.
    if (messages.oversized > 0 && m_oversized == 0) {
        say(QStringLiteral("a tag record does not fit in report.maxMessageBytes (%1); such "
                           "records are left out and counted as oversized")
                .arg(m_config.report.maxMessageBytes),
            LogLevel::warning);
    }
    m_oversized += messages.oversized;
    for (TagBatch& batch : messages.batches) {
        m_publisher.publishTags(std::move(batch));
    }
}

// An event goes out at once as a batch of one entry. It does not raise m_sequence, so events take
// no number from the tag messages.
void ReaderBridge::publishEvent(const ZoneEvent& event) {
    emit zoneEvent(event);
    TagBatch batch;
    batch.event = true;
    batch.time = bridgeTimeNow();
    batch.tags.push_back(TagEntry{zoneEventJson(m_config.name, m_runId, event), 1});
    m_publisher.publishTags(std::move(batch));
}

// Used when an inventory ends by command, loss or shutdown. The interval is closed first, so the
// last sightings are reported before departAll() lets the tags go. The interval timer is not
// stopped here.
void ReaderBridge::endInventory() {
    if (!m_aggregator) {
        return;
    }
    endInterval();
    if (m_zoneEvents) {
        m_zoneEvents->departAll(QDateTime::currentMSecsSinceEpoch());
    }
}

void ReaderBridge::publishBatch(const reader::InventoryBatch& rows) {
    const services::ReaderConfigNotifier* config = m_services.readerConfigProvider();
    const ReportedFields reported{config->withTid(), config->withRssi()};
    TagBatch batch;
    batch.tags.reserve(std::size_t(rows.size()));
    for (const rfid::InventoryResultPtr& row : rows) {
        if (!row) {
            continue;
        }
        std::string tag = tagEntryJson(*row, reported);
        if (tag.empty()) {
            continue;
        }
        batch.tags.push_back(TagEntry{std::move(tag), row->count});
        m_sightings += quint64(row->count);
    }
    // Returning before m_sequence is raised means that a batch without a usable row takes no
    // number, so receivers see no gap from it.
    if (batch.tags.empty()) {
        return;
    }
    batch.sequence = ++m_sequence;
    batch.time = bridgeTimeNow();
    m_publisher.publishTags(std::move(batch));
}

void ReaderBridge::observeEpcis(const reader::InventoryBatch& rows) {
    if (!m_epcis) {
        return;
    }
    for (const rfid::InventoryResultPtr& row : rows) {
        // Only UHF tags carry an EPC.
        if (const auto* uhf = dynamic_cast<const rfid::UhfInventoryResult*>(row.get())) {
            const QDateTime time =
                row->timestamp.isValid() ? row->timestamp : QDateTime::currentDateTime();
            m_epcis->observe(EpcisSighting{uhf->tag.epc, time});
        }
    }
    // Asked after each batch, not only at the interval's end; when nothing is ready,
    // publishEpcis() gets no document and returns.
    publishEpcis(m_epcis->takeReady());
}

// Needs m_epcis to be set: the timer is connected only where the feed exists, and stopReader()
// tests for it.
void ReaderBridge::epcisIntervalEnded() {
    m_epcis->intervalEnded();
    publishEpcis(m_epcis->takeReady());
}

void ReaderBridge::publishEpcis(const std::vector<EpcisSighting>& sightings) {
    const QByteArray document =
        epcisDocument(*m_config.epcis, sightings, QDateTime::currentDateTime());
    // Without a document nothing is counted or sent, so m_epcisDocuments holds real documents
    // only. The capture gets the same bytes as the publisher.
    if (document.isEmpty()) {
        return;
    }
    ++m_epcisDocuments;
    m_publisher.publishEpcis(document);
    if (m_capture) {
        m_capture->send(document);
    }
}

// --- Commands ----------------------------------------------------------------------------------

void ReaderBridge::onCommand(const QByteArray& payload) {
    // Decides at arrival: a malformed request, one for a reader that is not connected and one
    // beyond the queue's limit are answered here at once. The rest are answered by execute(), or
    // by stopReader() if they are still waiting then.
    std::variant<BridgeRequest, RefusedRequest> parsed = parseBridgeRequest(payload);
    if (const auto* refused = std::get_if<RefusedRequest>(&parsed)) {
        reply(refused->id, {{"ok", false}, {"error", refused->error.toStdString()}});
        return;
    }
    BridgeRequest& request = std::get<BridgeRequest>(parsed);
    if (m_state != State::connected) {
        reply(request.id, {{"ok", false}, {"error", "Reader is not connected"}});
        return;
    }
    // The command being run has already left the queue and is not counted: with one running and 32
    // waiting, the next is refused.
    if (m_requests.size() >= kMaxWaitingCommands) {
        reply(request.id,
              {{"ok", false},
               {"error", QStringLiteral("Too many commands waiting (%1); send the next after a "
                                        "reply")
                             .arg(kMaxWaitingCommands)
                             .toStdString()}});
        return;
    }
    m_requests.push_back(std::move(request));
    emit wake();
}

// The request is taken by value so that it lives in this coroutine's frame; the handlers only hold
// a reference to it while they are suspended.
QCoro::Task<void> ReaderBridge::execute(Request request) {
    const QPointer<ReaderBridge> self(this);
    const CommandKind* kind = nullptr;
    for (const CommandKind& candidate : commandKinds()) {
        if (request.command == QLatin1String(candidate.word)) {
            kind = &candidate;
        }
    }
    nlohmann::ordered_json answer;
    if (!kind) {
        answer = {{"ok", false},
                  {"error", QStringLiteral("Unknown command \"%1\"; expected start, stop, set, "
                                           "identify, get-inputs, set-output or get-settings")
                                .arg(request.command)
                                .toStdString()}};
    } else {
        try {
            answer = co_await (this->*kind->run)(request);
            // Added after the handler's own fields, and ordered_json keeps that order: a start is
            // answered with "running" first and "ok" after it.
            answer["ok"] = true;
        } catch (const std::exception& error) {
            // A CommandFailure's text, or whatever else went wrong: the worker goes on serving
            // this reader.
            answer = {{"ok", false}, {"error", error.what()}};
        }
    }
    if (!self) {
        co_return;
    }
    reply(request.id, std::move(answer));
}

QCoro::Task<nlohmann::ordered_json> ReaderBridge::runStart(const Request&) {
    const int errorsBefore = m_messages.errorCount();
    // Set before the question below. For single inventories this alone makes inventoryRunning()
    // true, and the worker begins with its next round. The wish also stays when the start fails,
    // so the next connect tries again.
    m_wantRunning = true;
    bool running = inventoryRunning();
    if (!running) {
        // Awaited on a line of its own: g++ 12 mishandles a co_await inside a condition.
        running = co_await startInventory();
    }
    m_notRunning = running ? QString()
                           : newErrorSince(errorsBefore, QStringLiteral("Inventory did not start"));
    // Published before the exception, so the status tells of the failure as the reply does.
    publishStatus();
    if (!running) {
        throw CommandFailure{m_notRunning};
    }
    co_return nlohmann::ordered_json{{"running", true}};
}

QCoro::Task<nlohmann::ordered_json> ReaderBridge::runStop(const Request&) {
    const int errorsBefore = m_messages.errorCount();
    // Asked before m_wantRunning is cleared, since for single inventories that flag is the answer.
    const bool wasRunning = inventoryRunning();
    m_wantRunning = false;
    bool stopped = !wasRunning;
    if (!stopped) {
        stopped = co_await stopInventory();
    }
    // Also reached when nothing was running: the reason in the status and the close of the
    // interval are the same then. If the stop failed, the interval stays open, as tags may still
    // come in.
    if (stopped) {
        m_notRunning = QStringLiteral("stopped by a command");
        endInventory();
    }
    publishStatus();
    // The service counts an inventory whose stop the reader refused or never confirmed as
    // stopped; the reply says what the reader did.
    if (!stopped || m_messages.errorCount() > errorsBefore) {
        throw CommandFailure{newErrorSince(errorsBefore, QStringLiteral("Inventory did not stop"))};
    }
    co_return nlohmann::ordered_json{{"running", false}};
}

QCoro::Task<nlohmann::ordered_json> ReaderBridge::runSet(const Request& request) {
    const nlohmann::json& body = request.body;
    // contains() is asked first because operator[] on a const json has no defined result for a
    // missing key. The value may be of any JSON type, as settingValue() turns it into text.
    if (!body.contains("name") || !body["name"].is_string() || !body.contains("value")) {
        throw CommandFailure{QStringLiteral("set needs \"name\" and \"value\"")};
    }
    const int errorsBefore = m_messages.errorCount();
    const QString name = QString::fromStdString(body["name"].get<std::string>());
    const SettingOutcome outcome = co_await writeSetting(*m_services.readerConfigProvider(), name,
                                                         settingValue(body["value"]));
    switch (outcome.kind) {
        case SettingOutcome::Kind::written:
            break;
        case SettingOutcome::Kind::refused:
            throw CommandFailure{newErrorSince(errorsBefore, QStringLiteral("Setting refused"))};
        case SettingOutcome::Kind::unavailable:
        case SettingOutcome::Kind::invalidValue:
            throw CommandFailure{outcome.text};
    }
    co_return nlohmann::ordered_json{{"name", name.toStdString()}};
}

QCoro::Task<nlohmann::ordered_json> ReaderBridge::runIdentify(const Request&) {
    co_return nlohmann::ordered_json{{"device", m_session.deviceDescription()}};
}

// --- Status and replies ------------------------------------------------------------------------

void ReaderBridge::publishStatus() {
    m_publisher.setStatus(statusJson());
}

QByteArray ReaderBridge::statusJson() {
    // "running" asks for the connection too, because for single inventories inventoryRunning()
    // gives only the wish, which stays true while the reader is away. Fields that do not apply are
    // left out below, not sent empty.
    nlohmann::ordered_json status{{"reader", m_config.name.toStdString()},
                                  {"state", stateName(int(m_state))},
                                  {"runId", m_runId.toStdString()},
                                  {"time", bridgeTimeNow().toStdString()},
                                  {"inventory", inventoryName(m_config.inventory).toStdString()},
                                  {"running", m_state == State::connected && inventoryRunning()}};
    if (m_state == State::connected) {
        status["device"] = m_session.deviceDescription();
        if (!m_notRunning.isEmpty()) {
            status["notRunning"] = m_notRunning.toStdString();
        }
    }
    if (m_state == State::stopped) {
        status["reason"] = "stopped";
    }
    if (!m_error.isEmpty()) {
        status["error"] = m_error.toStdString();
    }
    if (m_retryMs >= 0) {
        status["retryInMs"] = m_retryMs;
        status["attempt"] = m_backoff.attempts();
    }
    status["sightings"] = m_sightings;
    status["messages"] = m_sequence;
    status["sightingsSent"] = m_publisher.sightingsSent();
    if (m_zoneEvents) {
        status["eventsSent"] = m_publisher.eventsSent();
    }
    // The same sightings may be beyond both bounds: the larger count is told.
    const quint64 untracked = std::max(m_aggregator ? m_aggregator->untracked() : 0,
                                       m_zoneEvents ? m_zoneEvents->untracked() : 0);
    // With 120 untracked in one count and 80 in the other, 120 is told, not 200; zero leaves the
    // field out.
    if (untracked > 0) {
        status["untracked"] = untracked;
    }
    if (m_oversized > 0) {
        status["oversized"] = m_oversized;
    }
    status["messagesSent"] = m_publisher.messagesSent();
    status["dropped"] = m_publisher.droppedTotal();
    status["buffered"] = m_publisher.buffered();
    status["bufferLimit"] = m_publisher.bufferLimit();
    // Whole seconds since the bridge object was made, rounded down: 1999 ms gives 1. A reconnect
    // does not set it back.
    status["uptime"] = m_uptime.elapsed() / 1000;
    if (m_epcis) {
        nlohmann::ordered_json epcis{{"documents", m_epcisDocuments},
                                     {"tagsDropped", m_epcis->dropped()},
                                     {"unpublished", m_publisher.epcisDropped()}};
        if (m_capture) {
            epcis["captured"] = m_capture->accepted();
            epcis["refused"] = m_capture->refused();
            epcis["captureDropped"] = m_capture->dropped();
            epcis["captureQueued"] = m_capture->queued();
        }
        status["epcis"] = std::move(epcis);
    }
    if (!m_lastError.isEmpty()) {
        status["lastError"] = m_lastError.toStdString();
    }
    return QByteArray::fromStdString(status.dump());
}

void ReaderBridge::heartbeat() {
    // Single inventories are left out because singleInventory() reads the table after its await;
    // clearing it in between would lose the rows.
    if (m_state == State::connected && m_config.inventory != BridgeInventory::single) {
        // The running table only grows with every new tag; nothing here reads it.
        m_services.inventoryProvider()->clearInventory();
    }
    publishStatus();
}

void ReaderBridge::reply(const nlohmann::json& id, nlohmann::ordered_json answer) {
    m_publisher.reply(bridgeReply(id, m_config.name, std::move(answer)));
}

// The count is compared, not the text, as the same error can come twice. With 4 noted before, a
// count of 5 gives the last error, and a count still at 4 gives the fallback.
QString ReaderBridge::newErrorSince(int errorCount, const QString& fallback) const {
    return m_messages.errorCount() > errorCount ? m_messages.lastError() : fallback;
}

void ReaderBridge::say(const QString& line, LogLevel level) const {
    bridgeLog(level, m_config.name + QStringLiteral(": ") + line);
}

// Used in messages and as the key for CommFailureWatch::take(). A TCP address given without a port
// reads "HOST:10001", since tcpSettings() has filled in the default by then.
QString ReaderBridge::address() const {
    const services::ConnectionSettings& connection = m_config.connection;
    if (connection.connType == device::ConnectionType::tcp) {
        return QStringLiteral("%1:%2")
            .arg(connection.ipAddr.value_or(QString()))
            .arg(connection.ipPort.value_or(0));
    }
    return connection.serialPort.value_or(QString());
}

}  // namespace tagbench::cli
