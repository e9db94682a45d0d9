#include "ui/tag_operations/tag_operation_popup_button.h"

#include <QPointer>
#include <QScreen>

#include "rfid/detached_task.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/inventory/inventory_notifier.h"
#include "services/inventory/tag_operation_preparation.h"
#include "services/service_registry.h"
#include "services/tag_operations/tag_operation_activity.h"
#include "ui/controls/scaffold_dialog.h"
#include "ui/tag_operations/tag_operation_screens.h"
#include "ui/tag_operations/tag_operations_dialog.h"

namespace tagbench::ui {

TagOperationPopupButton::TagOperationPopupButton(services::ServiceRegistry& services,
                                                 QWidget* parent)
    : QPushButton(QStringLiteral("Tag Operations"), parent), m_services(services) {
    // The settings record belongs to the connector's reader; the configuration service tells
    // when it was read or changed.
    connect(m_services.connectionProvider(), &services::ReaderDeviceConnector::changed, this,
            &TagOperationPopupButton::refresh);
    connect(m_services.inventoryProvider(), &services::InventoryNotifier::changed, this,
            &TagOperationPopupButton::refresh);
    connect(m_services.readerConfigProvider(), &services::ReaderConfigNotifier::changed, this,
            &TagOperationPopupButton::refresh);
    connect(this, &QPushButton::clicked, this,
            [this] { rfid::startDetached(openTagOperations(), QStringLiteral("tag operations")); });
    refresh();
}

void TagOperationPopupButton::refresh() {
    services::ReaderDeviceConnector* connector = m_services.connectionProvider();
    setEnabled(!m_running && connector->reader() != nullptr &&
               m_services.inventoryProvider()->selectedResult() != nullptr &&
               connector->connectionState() == services::DeviceConnectionState::connected);
}

QCoro::Task<void> TagOperationPopupButton::openTagOperations() {
    if (m_running) {
        co_return;
    }
    m_running = true;
    refresh();
    const QPointer<TagOperationPopupButton> self(this);
    // Called after the preparation's own waits, by when this button may be gone.
    std::function<QCoro::Task<void>()> operation = [self] { return showScreensIfAlive(self); };
    auto sequence = m_services.tagOperationPreparationProvider()->run(std::move(operation));
    co_await sequence;
    if (self) {
        m_running = false;
        refresh();
    }
}

QCoro::Task<void> TagOperationPopupButton::showScreensIfAlive(
    QPointer<TagOperationPopupButton> button) {
    if (button) {
        co_await button->showScreens();
    }
}

QCoro::Task<void> TagOperationPopupButton::showScreens() {
    // Read after the preparation: a detection may have given the selected row its type.
    const std::optional<services::ReaderOffer> offer =
        m_services.readerConfigProvider()->readerOffer();
    const rfid::InventoryResultPtr selected = m_services.inventoryProvider()->selectedResult();
    const auto activity = std::make_shared<services::TagOperationActivity>();
    auto* dialog = new TagOperationsDialog(
        tagOperationScreens(m_services, offer ? &*offer : nullptr, selected.get(), activity));
    dialog->setTarget(selected.get());
    dialog->followActivity(activity);
    dialog->followConnection(*m_services.connectionProvider());
    if (const QScreen* shown = screen()) {
        dialog->fitToScreenHeight(shown->geometry().height());
    }
    auto closed = showScaffoldDialog(this, dialog);
    co_await closed;
    // Closed while a screen still had the reader busy: the deselection and the mode restore
    // that follow would be refused.
    auto idle = activity->whenIdle();
    co_await idle;
}

}  // namespace tagbench::ui
