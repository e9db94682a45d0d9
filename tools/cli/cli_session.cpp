/*
 * Gives the commands a reader connection and a few shared operations on top of the registry's
 * services. connect() brings the device up and waits until inventories are possible, which
 * findTag() builds on. Failures end up in one message area, whose error count decides whether a
 * further line is needed and what the exit status will be.
 */
#include "cli_session.h"

#include <QDeadlineTimer>
#include <chrono>

#include "reader/models/reader_catalogue.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/device_info_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "signal_wait.h"

namespace tagbench::cli {

namespace {

// Loading the configuration is a handful of commands, each with its own time-out; this only
// keeps a reader that never settles from holding the tool forever.
constexpr std::chrono::milliseconds kSettleLimit{60000};

}  // namespace

CliSession::CliSession(services::ServiceRegistry& services, StderrMessageArea& messages,
                       JsonOutput& output)
    : m_services(services), m_messages(messages), m_output(output) {}

QCoro::Task<bool> CliSession::connect(const services::ConnectionSettings& settings) {
    services::ReaderDeviceConnector* connector = m_services.connectionProvider();
    // Both react to the connection state, so they must exist before it changes.
    m_services.readerConfigProvider();
    m_services.inventoryProvider();

    // Listens only while connecting. A change without a device or without a serial number leaves
    // the stored value alone, so the last number seen is kept.
    const QMetaObject::Connection watch =
        QObject::connect(connector, &services::DeviceConnector::changed, [this, connector] {
            if (const device::GenericDevice* device = connector->device()) {
                if (const auto serial = device->deviceInfo().serialNumber) {
                    m_serialNumber = serial->trimmed();
                }
            }
        });
    co_await connector->setConnectionSettings(settings, false);
    co_await connector->connect();
    QObject::disconnect(watch);

    // A service may already have explained the failure; the general line is added only if no error
    // has been shown.
    if (connector->connectionState() != services::DeviceConnectionState::connected) {
        if (!m_messages.errorShown()) {
            fail(QStringLiteral("Could not connect"));
        }
        co_return false;
    }
    co_await waitForInventoryActions();
    // Asked again because the connection can be lost during the wait.
    co_return connector->connectionState() == services::DeviceConnectionState::connected;
}

// Returns no verdict: it ends when inventories are enabled, the connection is gone or time runs
// out, and connect() then checks the connection alone. A reader that is still connected but not
// settled after 60 seconds therefore counts as connected.
QCoro::Task<void> CliSession::waitForInventoryActions() {
    services::InventoryNotifier* inventory = m_services.inventoryProvider();
    services::ReaderDeviceConnector* connector = m_services.connectionProvider();
    const QDeadlineTimer deadline(kSettleLimit);
    while (!inventory->inventoryEnabled() &&
           connector->connectionState() == services::DeviceConnectionState::connected) {
        // The limit covers the whole wait, not each signal. If a change arrives after 20000 ms
        // without enabling the inventory, the next wait gets at most 40000 ms.
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (left.count() <= 0) {
            break;
        }
        SignalWait change(inventory, &services::InventoryNotifier::changed, left);
        const bool changed = co_await change;
        if (!changed) {
            break;
        }
    }
}

QCoro::Task<void> CliSession::disconnect() {
    co_await m_services.connectionProvider()->disconnect();
}

QCoro::Task<rfid::InventoryResultPtr> CliSession::findTag(const QString& tagKey) {
    services::InventoryNotifier* inventory = m_services.inventoryProvider();
    // Counted rather than asked with errorShown(), so that an error from earlier in the run is not
    // taken for a failure of this inventory.
    const int errorsBefore = m_messages.errorCount();
    co_await inventory->inventory();
    if (m_messages.errorCount() > errorsBefore) {
        co_return rfid::InventoryResultPtr{};
    }
    for (const rfid::InventoryResultPtr& row : inventory->results()) {
        // The comparison is exact, including upper and lower case, and the first matching row
        // wins.
        if (row && row->tagKey() == tagKey) {
            co_return row;
        }
    }
    fail(QStringLiteral("Tag %1 not found").arg(tagKey));
    co_return rfid::InventoryResultPtr{};
}

nlohmann::ordered_json CliSession::deviceDescription() {
    const device::DeviceInfo& info = m_services.deviceInfoProvider()->deviceInfo();
    // A missing hardware name is looked up as an empty string. Without a matching model the reader
    // class stays unset. The class name is copied with its explicit length, so no terminator is
    // needed.
    const reader::ReaderModel* model =
        reader::findReaderModel(info.hardwareName.value_or(QString()).toUpper());
    const std::optional<QString> readerClass =
        model ? std::optional<QString>(QString::fromLatin1(model->className.data(),
                                                           qsizetype(model->className.size())))
              : std::nullopt;
    return deviceJson(info, m_serialNumber, readerClass);
}

// Goes through the same message area as the services' errors, so exitStatus() turns to 1 for these
// failures as well.
void CliSession::fail(const QString& text) {
    m_messages.enqueueMessage(
        services::OperatorMessage{services::OperatorMessage::Kind::error, text});
}

}  // namespace tagbench::cli
