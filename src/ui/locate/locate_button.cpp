/*
 * Runs one locate session for the selected UHF row and keeps the button enabled only while a
 * session can begin. Changes in the connection, inventory, reader configuration and locate
 * services all lead to refresh(), which works the enabled state out afresh. A press starts
 * openLocate() as a detached coroutine that shows the view, starts locating, waits for the view to
 * close and then stops. m_running spans that whole sequence.
 */
#include "ui/locate/locate_button.h"

#include <QPointer>

#include "rfid/detached_task.h"
#include "rfid/uhf_inventory_result.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/inventory/inventory_notifier.h"
#include "services/locate/locate_notifier.h"
#include "services/service_registry.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/locate/locate_view.h"

namespace tagbench::ui {

namespace {

// Null for an empty row pointer as well as for a row of another type, so callers need just one
// check.
const rfid::UhfInventoryResult* uhfRow(const rfid::InventoryResultPtr& row) {
    return dynamic_cast<const rfid::UhfInventoryResult*>(row.get());
}

}  // namespace

LocateButton::LocateButton(services::ServiceRegistry& services, QWidget* parent)
    : QPushButton(QStringLiteral("Locate"), parent), m_services(services) {
    setObjectName(QStringLiteral("locateButton"));
    connect(m_services.connectionProvider(), &services::ReaderDeviceConnector::changed, this,
            &LocateButton::refresh);
    connect(m_services.inventoryProvider(), &services::InventoryNotifier::changed, this,
            &LocateButton::refresh);
    connect(m_services.readerConfigProvider(), &services::ReaderConfigNotifier::changed, this,
            &LocateButton::refresh);
    connect(m_services.locateProvider(), &services::LocateNotifier::changed, this,
            &LocateButton::refresh);
    connect(this, &QPushButton::clicked, this,
            [this] { rfid::startDetached(openLocate(), QStringLiteral("locate")); });
    refresh();
}

void LocateButton::refresh() {
    services::ReaderDeviceConnector* connector = m_services.connectionProvider();
    const services::InventoryNotifier* inventory = m_services.inventoryProvider();
    // Known switches mean a UHF reader that has them, and so can report RSSI.
    setEnabled(!m_running && !m_services.locateProvider()->isActive() &&
               connector->connectionState() == services::DeviceConnectionState::connected &&
               connector->reader() != nullptr &&
               m_services.readerConfigProvider()->invSettings().has_value() &&
               inventory->inventoryEnabled() && uhfRow(inventory->selectedResult()) != nullptr);
}

QCoro::Task<void> LocateButton::openLocate() {
    const rfid::UhfInventoryResult* row = uhfRow(m_services.inventoryProvider()->selectedResult());
    // Checked here too, since openLocate() is public and can be called without a click on the
    // enabled button.
    if (m_running || row == nullptr) {
        co_return;
    }
    // Taken now: the first batch of the inventory clears the selection.
    const QString epc = row->tag.epc;
    // Set before the first suspension, so a second call made while the view is open returns at
    // once.
    m_running = true;
    refresh();
    const QPointer<LocateButton> self(this);
    // The view also closes when the program does, after which the service may be gone.
    const QPointer<services::LocateNotifier> locate = m_services.locateProvider();
    auto closed = showScaffoldDialog(this, new LocateView(*locate, epc));
    // Detached, so the wait for the view does not depend on the start finishing; the view can be
    // closed while locating is still starting.
    rfid::startDetached(locate->start(epc), QStringLiteral("starting locate"));
    co_await std::move(closed);
    if (locate) {
        co_await locate->stop();
    }
    // The button may have been destroyed during either wait, and its members must not be touched
    // then. Clearing the flag after stop() has finished keeps a new session from overlapping the
    // old one.
    if (self) {
        m_running = false;
        refresh();
    }
}

}  // namespace tagbench::ui
