#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "reader/reader.h"
#include "rfid/uhf_inv_settings.h"
#include "services/frame/operator_reporter.h"
#include "services/locate/locate_sightings.h"

namespace tagbench::services {

class DeviceConnector;
class InventoryNotifier;
class LoggingNotifier;
class SnackBarStateNotifier;

// Locating one UHF tag: runs the continuous inventory and, from its batches, follows the chosen
// EPC alone (the reader offers no inventory mask, so the other tags are filtered out here). The
// batches still reach the inventory service, so the table, its counts and the rate go on as in
// any continuous inventory. Locating needs the RSSI switch on and the only-new-tags switch off;
// it changes what it must before starting and puts back exactly those switches once stopped. A
// lost link ends it at once, without commands. Nothing here throws to the caller; failures end in
// one line for the operator, from the service that failed.
class LocateNotifier : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, starting, locating, stopping };

    struct Services {
        // Its state changes end locating when the link goes.
        DeviceConnector* connector = nullptr;
        // The connector's current reader, or nullptr.
        std::function<std::shared_ptr<reader::Reader>()> reader;
        // Starts and stops the continuous inventory and tells whether it runs.
        InventoryNotifier* inventory = nullptr;
        // The configuration service's exact read and write of the four switches.
        std::function<QCoro::Task<std::optional<rfid::UhfInvSettings>>()> readInvSettings;
        std::function<QCoro::Task<bool>(rfid::UhfInvSettings)> writeInvSettings;
        // Milliseconds of a monotonic clock; a steady clock when not given.
        std::function<qint64()> clock;
        SnackBarStateNotifier* snackBar = nullptr;
        LoggingNotifier* log = nullptr;
    };

    explicit LocateNotifier(Services services, QObject* parent = nullptr);
    ~LocateNotifier() override;

    Phase phase() const { return m_phase; }
    bool isActive() const { return m_phase != Phase::idle; }
    // The EPC being located; empty while idle.
    const QString& epc() const { return m_epc; }

    // Sets the switches, starts the continuous inventory and follows `epc` from then on. Does
    // nothing while locating already runs or is being set up or ended.
    QCoro::Task<void> start(QString epc);
    // Stops the inventory and restores the switches; ends once idle. While still starting, the
    // start is wound back as soon as it has got that far.
    QCoro::Task<void> stop();

    // The view's readings, at the clock's present moment.
    std::optional<double> smoothedRssi();
    std::optional<qint64> lastSeenAgeMs() const;
    std::optional<int> lastAntenna() const { return m_sightings.antenna(); }
    qint64 sightings() const { return m_sightings.total(); }

signals:
    // The phase changed (not on every sighting: the view reads the values at its own pace).
    void changed();

private:
    void setPhase(Phase phase);
    void takeBatch(const reader::InventoryBatch& batch);
    void onConnectionChanged();
    void onInventoryChanged();
    // Stops the inventory if it runs and puts the switches back; `run` is the locate it belongs to.
    QCoro::Task<void> windDown(int run);
    // Ends without talking to the reader (the link is gone).
    void abandon();
    bool isCurrent(int run) const { return run == m_run && m_phase != Phase::idle; }
    void dropSubscription();
    std::shared_ptr<reader::Reader> currentReader() const { return m_report.currentReader(); }
    qint64 now() const;

    Services m_services;
    OperatorReporter m_report;
    Phase m_phase = Phase::idle;
    QString m_epc;
    LocateSightings m_sightings;
    QMetaObject::Connection m_subscription;
    // The switches as they were, when locating changed them.
    std::optional<rfid::UhfInvSettings> m_restore;
    bool m_stopWanted = false;
    // Counts locates, so that a coroutine resumed after a lost link knows it has been overtaken.
    int m_run = 0;
};

}  // namespace tagbench::services
