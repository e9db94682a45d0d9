#include "services/locate/locate_notifier.h"

#include <QPointer>
#include <chrono>

#include "rfid/detached_task.h"
#include "rfid/uhf_inventory_result.h"
#include "services/connection/device_connector.h"
#include "services/frame/logging_notifier.h"
#include "services/inventory/inventory_notifier.h"

namespace tagbench::services {

namespace {

const QString startFailedText = QStringLiteral("Failed to start locating");

// What a locate needs of the switches: every sighting reported (not only the first of a run),
// each with its RSSI. TID and fast start stay as the operator set them.
rfid::UhfInvSettings locateSwitches(rfid::UhfInvSettings switches) {
    switches.rssi = true;
    switches.ont = false;
    return switches;
}

bool sameSwitches(const rfid::UhfInvSettings& a, const rfid::UhfInvSettings& b) {
    return a.ont == b.ont && a.rssi == b.rssi && a.tid == b.tid && a.fs == b.fs;
}

}  // namespace

LocateNotifier::LocateNotifier(Services services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_report(OperatorReporter::sinksOf(m_services)) {
    if (m_services.connector) {
        QObject::connect(m_services.connector, &DeviceConnector::changed, this,
                         &LocateNotifier::onConnectionChanged);
    }
    if (m_services.inventory) {
        QObject::connect(m_services.inventory, &InventoryNotifier::changed, this,
                         &LocateNotifier::onInventoryChanged);
    }
}

LocateNotifier::~LocateNotifier() {
    dropSubscription();
}

QCoro::Task<void> LocateNotifier::start(QString epc) {
    if (m_phase != Phase::idle) {
        co_return;
    }
    const int run = ++m_run;
    // The service may go while a command is out (the registry ends with the program).
    const QPointer<LocateNotifier> self(this);
    m_epc = epc;
    m_sightings.clear();
    m_restore.reset();
    m_stopWanted = false;
    setPhase(Phase::starting);

    const std::shared_ptr<reader::Reader> reader = currentReader();
    InventoryNotifier* inventory = m_services.inventory;
    QString refusal;
    if (!reader || !reader->offers(reader::ReaderFeature::inventorySwitches)) {
        refusal = QStringLiteral("Locating needs a connected UHF reader");
    } else if (epc.isEmpty()) {
        refusal = QStringLiteral("Locating needs an EPC");
    } else if (!inventory || !inventory->inventoryEnabled() ||
               inventory->isContInventoryRunning() || inventory->isContMuxInventoryRunning()) {
        refusal = QStringLiteral("Locating cannot start while another inventory runs");
    }
    if (!refusal.isEmpty()) {
        m_report.logError(refusal);
        m_report.showError(startFailedText);
        m_epc.clear();
        setPhase(Phase::idle);
        co_return;
    }

    const std::optional<rfid::UhfInvSettings> before = co_await m_services.readInvSettings();
    if (!self || !isCurrent(run)) {
        co_return;
    }
    if (!before) {
        m_report.logError(QStringLiteral("Locating could not read the inventory switches"));
        m_report.showError(startFailedText);
        m_epc.clear();
        setPhase(Phase::idle);
        co_return;
    }
    const rfid::UhfInvSettings wanted = locateSwitches(*before);
    if (!sameSwitches(wanted, *before)) {
        // The configuration service tells the operator when the reader refuses.
        const bool written = co_await m_services.writeInvSettings(wanted);
        if (!self || !isCurrent(run)) {
            co_return;
        }
        if (!written) {
            m_epc.clear();
            setPhase(Phase::idle);
            co_return;
        }
        m_restore = *before;
    }

    if (m_stopWanted) {
        // Closed while the switches were being set: no inventory to start, only switches to undo.
        co_await windDown(run);
        co_return;
    }

    // Subscribed before the start command, like the inventory service, so no round is missed.
    dropSubscription();
    m_subscription = QObject::connect(reader.get(), &reader::Reader::batchReceived, this,
                                      &LocateNotifier::takeBatch);
    co_await inventory->startContInventory();
    if (!self || !isCurrent(run)) {
        co_return;
    }
    if (!inventory->isContInventoryRunning()) {
        // The inventory service has told the operator; only the switches are left to undo.
        co_await windDown(run);
        co_return;
    }
    setPhase(Phase::locating);
    if (m_stopWanted) {
        co_await windDown(run);
    }
}

QCoro::Task<void> LocateNotifier::stop() {
    switch (m_phase) {
        case Phase::starting:
            m_stopWanted = true;
            break;
        case Phase::locating:
            co_await windDown(m_run);
            break;
        case Phase::idle:
        case Phase::stopping:
            break;
    }
}

QCoro::Task<void> LocateNotifier::windDown(int run) {
    const QPointer<LocateNotifier> self(this);
    setPhase(Phase::stopping);
    dropSubscription();
    InventoryNotifier* inventory = m_services.inventory;
    if (inventory->isContInventoryRunning()) {
        // A failed stop is the inventory service's to report; it leaves its stop action offered.
        co_await inventory->stopContInventory();
        if (!self || !isCurrent(run)) {
            co_return;
        }
    }
    if (m_restore) {
        const rfid::UhfInvSettings before = *m_restore;
        m_restore.reset();
        co_await m_services.writeInvSettings(before);
        if (!self || !isCurrent(run)) {
            co_return;
        }
    }
    m_epc.clear();
    setPhase(Phase::idle);
}

void LocateNotifier::abandon() {
    dropSubscription();
    // The reader that had the switches is gone; the next connection reads its own.
    m_restore.reset();
    m_stopWanted = false;
    m_epc.clear();
    setPhase(Phase::idle);
}

void LocateNotifier::onConnectionChanged() {
    if (!isActive() || !m_services.connector) {
        return;
    }
    const DeviceConnectionState state = m_services.connector->connectionState();
    if (state == DeviceConnectionState::disconnecting ||
        state == DeviceConnectionState::disconnected) {
        if (m_services.log) {
            m_services.log->info(QStringLiteral("Locating ended: the reader was disconnected"));
        }
        abandon();
    }
}

void LocateNotifier::onInventoryChanged() {
    // Stopped from elsewhere (or failed on the way): locating has nothing left to follow.
    if (m_phase == Phase::locating && !m_services.inventory->isContInventoryRunning()) {
        rfid::startDetached(windDown(m_run), QStringLiteral("ending locate"));
    }
}

void LocateNotifier::takeBatch(const reader::InventoryBatch& batch) {
    const qint64 at = now();
    for (const rfid::InventoryResultPtr& row : batch) {
        const auto* uhf = dynamic_cast<const rfid::UhfInventoryResult*>(row.get());
        if (uhf && uhf->tag.epc == m_epc) {
            m_sightings.add(at, uhf->tag.rssi, uhf->lastAntenna);
        }
    }
}

std::optional<double> LocateNotifier::smoothedRssi() {
    return m_sightings.smoothedRssi(now());
}

std::optional<qint64> LocateNotifier::lastSeenAgeMs() const {
    return m_sightings.ageMs(now());
}

void LocateNotifier::setPhase(Phase phase) {
    if (m_phase == phase) {
        return;
    }
    m_phase = phase;
    emit changed();
}

void LocateNotifier::dropSubscription() {
    if (m_subscription) {
        QObject::disconnect(m_subscription);
    }
    m_subscription = {};
}

qint64 LocateNotifier::now() const {
    if (m_services.clock) {
        return m_services.clock();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace tagbench::services
