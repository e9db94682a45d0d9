/*
 * Ties the inventory service to the device connection and resets its state as the link comes and
 * goes. The constructor records the connector's state and listens for its changes;
 * onConnectionChanged passes on real transitions only, to onConnected or onDisconnected.
 * Connecting rebuilds the columns, waits for the reader settings and then enables the actions.
 * Disconnecting empties the table, columns, selection and rate, puts the indicators out and stops
 * the log writer.
 */
#include "services/inventory/inventory_notifier.h"

#include <QPointer>

#include "rfid/detached_task.h"
#include "services/connection/device_connector.h"
#include "services/csv/atomic_file_writer.h"
#include "services/csv/csv_log_writer.h"

namespace tagbench::services {

InventoryNotifier::InventoryNotifier(Services services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_report(OperatorReporter::sinksOf(m_services)),
      m_fileWriter(std::make_unique<AtomicFileWriter>()) {
    QObject::connect(&m_tagDetectTimers, &TagDetectTimers::expired, this, [this] {
        m_tagDetected = false;
        emit changed();
    });
    if (m_services.connector) {
        // The baseline for onConnectionChanged: a device that is already connected here runs no
        // connect hook until its state has changed.
        m_lastState = m_services.connector->connectionState();
        QObject::connect(m_services.connector, &DeviceConnector::changed, this,
                         &InventoryNotifier::onConnectionChanged);
    }
}

InventoryNotifier::~InventoryNotifier() {
    if (m_logWriter) {
        m_logWriter->stop();
    }
}

// --- Connection hooks --------------------------------------------------------------------------

void InventoryNotifier::onConnectionChanged() {
    const DeviceConnectionState state = m_services.connector->connectionState();
    // Without this check a changed() that leaves the state as it was would run a hook again.
    if (state == m_lastState) {
        return;
    }
    m_lastState = state;
    if (state == DeviceConnectionState::connected) {
        rfid::startDetached(onConnected(), QStringLiteral("Inventory connect hook"));
    } else if (state == DeviceConnectionState::disconnected) {
        onDisconnected();
    }
}

QCoro::Task<void> InventoryNotifier::onConnected() {
    // Taken before the wait: enableInventoryButtons compares it with the current reader, so a load
    // that ends after the link has gone enables nothing.
    const std::shared_ptr<reader::Reader> reader = m_report.currentReader();
    const QPointer<InventoryNotifier> alive(this);
    reloadAvailableHeaders();
    if (m_services.loadReaderConfig) {
        co_await m_services.loadReaderConfig();
    }
    if (alive && reader) {
        // Views redraw as soon as they are told, so the enabled actions need their own notice.
        enableInventoryButtons(*reader);
    }
}

void InventoryNotifier::onDisconnected() {
    m_availableHeaders.clear();
    m_selectedHeaders.clear();
    m_inventoryEnabled = false;
    m_contInventoryEnabled = false;
    m_contLoggingEnabled = false;
    m_rfOn = false;
    m_tagDetected = false;
    // Makes isContLoggingRunning() false, and a late failure of the last log write then returns
    // without a notice.
    m_loggingCallback = nullptr;
    if (m_logWriter) {
        m_logWriter->stop();
    }
    m_selectedResult.reset();
    m_rate.reset();
    m_results.clear();
    emit changed();
    // The link is gone, so the reader is not told to stop.
    dropSubscription(m_contInventorySubscription);
    dropSubscription(m_contMuxInventorySubscription);
}

}  // namespace tagbench::services
