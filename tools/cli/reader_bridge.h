#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "bridge_config.h"
#include "bridge_io.h"
#include "bridge_log.h"
#include "bridge_publisher.h"
#include "bridge_request.h"
#include "cli_session.h"
#include "epcis_capture.h"
#include "epcis_feed.h"
#include "reader/reader.h"
#include "report_aggregator.h"
#include "retry_backoff.h"
#include "services/service_registry.h"
#include "stderr_message_area.h"
#include "zone_events.h"

namespace tagbench::cli {

class JsonOutput;

// One reader of the bridge: its own services (connector, inventory, configuration) exactly as
// the other commands use them, its inventory kept running, reconnects with back-off, and its
// broker side. The reader side never waits for the broker.
class ReaderBridge final : public QObject {
    Q_OBJECT
public:
    ReaderBridge(BridgeReader config, const BridgeBroker& broker, const QString& runId,
                 JsonOutput& output, QObject* parent = nullptr);
    ~ReaderBridge() override;

    void start();
    // Stops the inventory (waiting at most a second for the reader) and lets go of the reader;
    // commands still waiting are answered.
    QCoro::Task<void> stopReader();
    // Marks the reader offline on the broker and says goodbye, writing for at most `limit`.
    void stopPublisher(std::chrono::milliseconds limit);
    // Lets go of the broker without publishing: another bridge took the client id over.
    void yieldPublisher();

    const BridgeReader& config() const { return m_config; }
    quint64 sequence() const { return m_sequence; }
    // Before start(): numbers go on from here (the same run, restarted by a reload).
    void continueSequence(quint64 last) { m_sequence = last; }

signals:
    // Something for the worker: a command arrived or the inventory was switched.
    void wake();
    void inventoryStopped();
    // The connection attempt under way ended, however it ended.
    void connectEnded();
    // Each interval's tags once it ends (while the reader reports unique tags or zone events),
    // before its messages are handed to the broker side; and every zone event as it happens.
    void intervalReported(const tagbench::cli::IntervalReport& report);
    void zoneEvent(const tagbench::cli::ZoneEvent& event);

private:
    enum class State { idle, connecting, connected, lost, stopped };
    using Request = BridgeRequest;
    struct CommandKind;
    static const std::array<CommandKind, 7>& commandKinds();

    QCoro::Task<void> connectReader();
    // Settings and switches of the configuration file, written on every connect.
    QCoro::Task<void> prepareReader();
    // Serves commands one after the other and, for single inventories, runs them in between.
    QCoro::Task<void> work(int generation);
    QCoro::Task<void> singleInventory();
    QCoro::Task<bool> startInventory();
    QCoro::Task<bool> stopInventory();
    QCoro::Task<void> stopInventoryAndTell();
    bool inventoryRunning();

    QCoro::Task<nlohmann::ordered_json> runStart(const Request& request);
    QCoro::Task<nlohmann::ordered_json> runStop(const Request& request);
    QCoro::Task<nlohmann::ordered_json> runSet(const Request& request);
    QCoro::Task<nlohmann::ordered_json> runIdentify(const Request& request);
    // The pins (reader_bridge_io.cpp): the inputs read for the io topic and on request, one
    // output driven, the configuration elements read back.
    QCoro::Task<nlohmann::ordered_json> runGetInputs(const Request& request);
    QCoro::Task<nlohmann::ordered_json> runSetOutput(const Request& request);
    QCoro::Task<nlohmann::ordered_json> runGetSettings(const Request& request);
    void restartInputWatch();
    // Reads the inputs and publishes them when they changed; a failure is told once until a
    // read succeeds again. Returns the error text, empty when they were read.
    QCoro::Task<QString> readInputs();
    QCoro::Task<void> execute(Request request);

    void onCommand(const QByteArray& payload);
    void onConnectorChanged();
    void onBatch(const reader::InventoryBatch& batch);
    void publishBatch(const reader::InventoryBatch& rows);
    // Hands the batch's tags to the EPCIS feed and publishes what became due.
    void observeEpcis(const reader::InventoryBatch& rows);
    void epcisIntervalEnded();
    void publishEpcis(const std::vector<EpcisSighting>& sightings);
    // Adds the rows to the interval and tells arrivals; in unique mode also counts them.
    void addToInterval(const reader::InventoryBatch& rows);
    void endInterval();
    void publishInterval(const IntervalReport& report);
    void publishEvent(const ZoneEvent& event);
    // The inventory ended: the interval so far is reported and every tag present departs.
    void endInventory();
    void readerLost(const QString& what);
    void publishStatus();
    QByteArray statusJson();
    void heartbeat();
    void reply(const nlohmann::json& id, nlohmann::ordered_json answer);
    QString newErrorSince(int errorCount, const QString& fallback) const;
    void say(const QString& line, LogLevel level = LogLevel::info) const;
    // Where the reader is: HOST:PORT or the serial port.
    QString address() const;

    BridgeReader m_config;
    services::ServiceRegistry m_services;
    StderrMessageArea m_messages;
    CliSession m_session;
    BridgePublisher m_publisher;
    RetryBackoff m_backoff;
    QTimer m_retry;
    QTimer m_heartbeat;
    QElapsedTimer m_uptime;
    State m_state = State::idle;
    // Why the reader is not connected; empty while it is.
    QString m_error;
    qint64 m_retryMs = -1;
    QString m_lastError;
    // The reason last told for a loss: the same again on the next attempt is not told again.
    QString m_toldLost;
    // Why the inventory does not run while the reader is connected; empty while it runs.
    QString m_notRunning;
    QElapsedTimer m_lastSingle;
    QString m_runId;
    // Stays as the last start or stop command left it, across reconnects.
    bool m_wantRunning = true;
    int m_generation = 0;
    // True from the start of a connection attempt to its end.
    bool m_connecting = false;
    quint64 m_sequence = 0;
    quint64 m_sightings = 0;
    std::deque<Request> m_requests;
    // Only with an "epcis" section; the capture only with its address.
    std::unique_ptr<EpcisFeed> m_epcis;
    std::unique_ptr<EpcisCapture> m_capture;
    QTimer m_epcisInterval;
    quint64 m_epcisDocuments = 0;
    InputWatch m_inputs{std::chrono::milliseconds(0)};
    QMetaObject::Connection m_batches;
    std::unique_ptr<ReportAggregator> m_aggregator;
    std::unique_ptr<ZoneEvents> m_zoneEvents;
    QTimer m_intervalTick;
    quint64 m_oversized = 0;
};

}  // namespace tagbench::cli
