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

namespace tagbench {

namespace {

const UhfInventoryResult* uhfRow(const InventoryResultPtr& row) {
    return dynamic_cast<const UhfInventoryResult*>(row.get());
}

}  // namespace

LocateButton::LocateButton(ServiceRegistry& services, QWidget* parent)
    : QPushButton(QStringLiteral("Locate"), parent), m_services(services) {
    setObjectName(QStringLiteral("locateButton"));
    connect(m_services.connectionProvider(), &ReaderDeviceConnector::changed, this,
            &LocateButton::refresh);
    connect(m_services.inventoryProvider(), &InventoryNotifier::changed, this,
            &LocateButton::refresh);
    connect(m_services.readerConfigProvider(), &ReaderConfigNotifier::changed, this,
            &LocateButton::refresh);
    connect(m_services.locateProvider(), &LocateNotifier::changed, this, &LocateButton::refresh);
    connect(this, &QPushButton::clicked, this,
            [this] { startDetached(openLocate(), QStringLiteral("locate")); });
    refresh();
}

void LocateButton::refresh() {
    ReaderDeviceConnector* connector = m_services.connectionProvider();
    const InventoryNotifier* inventory = m_services.inventoryProvider();
    // Known switches mean a UHF reader that has them, and so can report RSSI.
    setEnabled(!m_running && !m_services.locateProvider()->isActive() &&
               connector->connectionState() == DeviceConnectionState::connected &&
               connector->reader() != nullptr &&
               m_services.readerConfigProvider()->invSettings().has_value() &&
               inventory->inventoryEnabled() && uhfRow(inventory->selectedResult()) != nullptr);
}

QCoro::Task<void> LocateButton::openLocate() {
    const UhfInventoryResult* row = uhfRow(m_services.inventoryProvider()->selectedResult());
    if (m_running || row == nullptr) {
        co_return;
    }
    // Taken now: the first batch of the inventory clears the selection.
    const QString epc = row->tag.epc;
    m_running = true;
    refresh();
    const QPointer<LocateButton> self(this);
    LocateNotifier* locate = m_services.locateProvider();
    auto closed = showScaffoldDialog(this, new LocateView(*locate, epc));
    startDetached(locate->start(epc), QStringLiteral("starting locate"));
    co_await std::move(closed);
    co_await locate->stop();
    if (self) {
        m_running = false;
        refresh();
    }
}

}  // namespace tagbench
