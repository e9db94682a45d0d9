/*
 * A push button that opens the reader configuration dialog and keeps itself enabled only while
 * that makes sense. Two service signals drive refresh(), and a click starts openDialog() as a
 * detached coroutine. The dialog reaches the services through callbacks, so it writes elements and
 * reports messages without knowing the notifiers.
 */
#include "ui/config/reader_config_popup_button.h"

#include "rfid/detached_task.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/service_registry.h"
#include "ui/config/reader_config_dialog.h"
#include "ui/config/reader_profile_buttons.h"
#include "ui/controls/scaffold_dialog.h"

namespace tagbench::ui {

ReaderConfigPopupButton::ReaderConfigPopupButton(services::ServiceRegistry& services,
                                                 QWidget* parent)
    : QPushButton(QStringLiteral("Config"), parent), m_services(services) {
    connect(m_services.connectionProvider(), &services::ReaderDeviceConnector::changed, this,
            &ReaderConfigPopupButton::refresh);
    connect(m_services.readerConfigProvider(), &services::ReaderConfigNotifier::changed, this,
            &ReaderConfigPopupButton::refresh);
    // The click handler cannot await, so the coroutine is handed to startDetached() with a text
    // naming the task.
    connect(this, &QPushButton::clicked, this, [this] {
        rfid::startDetached(openDialog(), QStringLiteral("the reader configuration dialog"));
    });
    // The signals report later changes only, so the state at construction is read here.
    refresh();
}

void ReaderConfigPopupButton::refresh() {
    setEnabled(m_services.connectionProvider()->connectionState() ==
                   services::DeviceConnectionState::connected &&
               m_services.readerConfigProvider()->isConfigAvailable());
}

QCoro::Task<void> ReaderConfigPopupButton::openDialog() {
    services::ReaderConfigNotifier* config = m_services.readerConfigProvider();
    services::SnackBarStateNotifier* snackBar = m_services.snackBarProvider();
    // Without a known configuration the dialog gets an empty list. The callbacks hold plain
    // pointers to the services, which therefore have to outlive the dialog.
    auto* dialog = new ReaderConfigDialog(
        config->config().value_or(rfid::ConfigElementList()),
        [config](rfid::ConfigElementPtr element) {
            return config->changeConfigValue(std::move(element));
        },
        [snackBar](const QString& text) { snackBar->showInfo(text); },
        [snackBar](const QString& text) { snackBar->showError(text); });
    auto* profiles = new ReaderProfileButtons(m_services);
    dialog->addFooterWidget(profiles);
    // The dialog's values are outdated once a profile was loaded.
    connect(profiles, &ReaderProfileButtons::profileLoaded, dialog, [dialog] {
        // Outside a scaffold dialog there is nothing to close, and the signal has no effect.
        if (ScaffoldDialog* scaffold = ScaffoldDialog::of(dialog)) {
            scaffold->accept();
        }
    });
    auto closed = showScaffoldDialog(this, dialog);
    co_await closed;
}

}  // namespace tagbench::ui
