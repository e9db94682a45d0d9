/*
 * A push button that opens the commissioning view in a dialog. Its enabled state is worked out
 * afresh from the connection and the reader's configuration when either service reports a change,
 * and once at construction, so it is right before the first signal arrives.
 */
#include "ui/commission/commission_popup_button.h"

#include "rfid/detached_task.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/service_registry.h"
#include "ui/commission/commission_view.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench::ui {

CommissionPopupButton::CommissionPopupButton(services::ServiceRegistry& services, QWidget* parent)
    : QPushButton(QStringLiteral("Commission"), parent), m_services(services) {
    connect(m_services.connectionProvider(), &services::ReaderDeviceConnector::changed, this,
            &CommissionPopupButton::refresh);
    connect(m_services.readerConfigProvider(), &services::ReaderConfigNotifier::changed, this,
            &CommissionPopupButton::refresh);
    connect(this, &QPushButton::clicked, this, [this] {
        rfid::startDetached(openDialog(), QStringLiteral("the commissioning view"));
    });
    refresh();
}

void CommissionPopupButton::refresh() {
    const std::optional<services::ReaderOffer> offer =
        m_services.readerConfigProvider()->readerOffer();
    // Both conditions count: an offer without UHF leaves the button disabled, and so does a UHF
    // offer while the connection state is anything but connected.
    setEnabled(offer && offer->uhf &&
               m_services.connectionProvider()->connectionState() ==
                   services::DeviceConnectionState::connected);
}

QCoro::Task<void> CommissionPopupButton::openDialog() {
    auto closed = showScaffoldDialog(this, new CommissionView(m_services));
    co_await closed;
}

}  // namespace tagbench::ui
