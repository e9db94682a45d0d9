#include "services/service_registry.h"

#include <ranges>

#include "services/commission/commission_notifier.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/device_info_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/console/protocol_console.h"
#include "services/discovery/network_device_provider.h"
#include "services/discovery/serial_port_list.h"
#include "services/frame/application_directory_notifier.h"
#include "services/frame/frame_scheduler.h"
#include "services/frame/logging_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/frame/theme_notifier.h"
#include "services/inventory/inventory_notifier.h"
#include "services/inventory/tag_operation_preparation.h"
#include "services/locate/locate_notifier.h"
#include "services/tag_operations/hf_tag_operations.h"
#include "services/tag_operations/memory/hf_tag_memory.h"
#include "services/tag_operations/uhf_tag_operations.h"

namespace tagbench::services {

ServiceRegistry::ServiceRegistry(QObject* parent) : QObject(parent) {}

ServiceRegistry::~ServiceRegistry() {
    // Last recorded goes first. The order matters because services hold plain pointers to one
    // another, as LocateNotifier does to the inventory service.
    for (auto& teardown : std::views::reverse(m_teardown)) {
        teardown();
    }
}

ApplicationDirectoryNotifier* ServiceRegistry::applicationDirectoryProvider() {
    return obtain(m_applicationDirectory);
}

ReaderDeviceConnector* ServiceRegistry::connectionProvider() {
    // The four services named here are obtained before the connector is constructed, so none of
    // their factories may ask for the connector directly.
    return obtain(m_connection, [this] {
        return std::make_unique<ReaderDeviceConnector>(
            ReaderDeviceConnector::Services{snackBarProvider(), applicationDirectoryProvider(),
                                            deviceInfoProvider(), frameSchedulerProvider()});
    });
}

DeviceInfoNotifier* ServiceRegistry::deviceInfoProvider() {
    return obtain(m_deviceInfo);
}

FrameScheduler* ServiceRegistry::frameSchedulerProvider() {
    return obtain(m_frameScheduler);
}

// The inventory and configuration services call each other (the connect hook, the column
// rebuild); both reach the other through the registry at the moment of the call.
InventoryNotifier* ServiceRegistry::inventoryProvider() {
    return obtain(m_inventory, [this] {
        // Arguments are matched by position, so their order has to follow that of the Services
        // members. The reader is fetched through the connector on each call, so the hook returns
        // the present reader after a reconnect.
        return std::make_unique<InventoryNotifier>(InventoryNotifier::Services{
            connectionProvider(), [this] { return connectionProvider()->reader(); },
            [this] { return hardwareName(); },
            [this] { return readerConfigProvider()->onConnected(); },
            [this] { return readerConfigProvider()->antennaCount(); },
            [this] { return readerConfigProvider()->invSettings(); }, snackBarProvider(),
            loggingProvider(), applicationDirectoryProvider()});
    });
}

CommissionNotifier* ServiceRegistry::commissionProvider() {
    return obtain(m_commission, [this] {
        ReaderDeviceConnector* connector = connectionProvider();
        CommissionNotifier::Services services;
        services.reader = [connector] { return connector->reader(); };
        return std::make_unique<CommissionNotifier>(std::move(services));
    });
}

LocateNotifier* ServiceRegistry::locateProvider() {
    return obtain(m_locate, [this] {
        // The connector and the inventory service are passed as pointers because the constructor
        // connects to their changed() signals. The empty braces leave the clock unset, which makes
        // LocateNotifier::now() use the steady clock.
        return std::make_unique<LocateNotifier>(
            LocateNotifier::Services{connectionProvider(),
                                     [this] { return connectionProvider()->reader(); },
                                     inventoryProvider(),
                                     [this] { return readerConfigProvider()->readInvSettings(); },
                                     [this](rfid::UhfInvSettings switches) {
                                         // The lambda is no coroutine itself; it hands the
                                         // configuration service's task to the caller to await.
                                         return readerConfigProvider()->writeInvSettings(switches);
                                     },
                                     {},
                                     snackBarProvider(),
                                     loggingProvider()});
    });
}

LoggingNotifier* ServiceRegistry::loggingProvider() {
    return obtain(m_logging);
}

NetworkDeviceProvider* ServiceRegistry::networkDeviceProvider() {
    return obtain(m_networkDevices,
                  [this] { return std::make_unique<NetworkDeviceProvider>(snackBarProvider()); });
}

ProtocolConsole* ServiceRegistry::protocolConsoleProvider() {
    return obtain(m_protocolConsole, [this] {
        // The console takes references, so both pointers must be non-null here.
        return std::make_unique<ProtocolConsole>(*connectionProvider(), *snackBarProvider());
    });
}

ReaderConfigNotifier* ServiceRegistry::readerConfigProvider() {
    return obtain(m_readerConfig, [this] {
        // Neither this factory nor the inventory one calls the other's provider directly; if both
        // did, creating either service would require the other first. The header hook leads back
        // here, as reloadAvailableHeaders() reads invSettings() and antennaCount(), so new values
        // must be in place before it is called.
        return std::make_unique<ReaderConfigNotifier>(ReaderConfigNotifier::Services{
            [this] { return connectionProvider()->reader(); }, [this] { return hardwareName(); },
            [this] { inventoryProvider()->reloadAvailableHeaders(); }, snackBarProvider(),
            loggingProvider()});
    });
}

SerialPortList* ServiceRegistry::serialPortListProvider() {
    return obtain(m_serialPorts);
}

SnackBarStateNotifier* ServiceRegistry::snackBarProvider() {
    return obtain(m_snackBar);
}

TagOperationPreparation* ServiceRegistry::tagOperationPreparationProvider() {
    return obtain(m_tagOperationPreparation, [this] {
        return std::make_unique<TagOperationPreparation>(TagOperationPreparation::Services{
            inventoryProvider(), [this] { return connectionProvider()->reader(); },
            [this](std::optional<rfid::HfReaderMode> mode) {
                // Serves both directions: prepare() passes the mode the tag needs, restore() the
                // one the reader had before.
                return readerConfigProvider()->setHfReaderMode(mode);
            }});
    });
}

ThemeNotifier* ServiceRegistry::themeProvider() {
    return obtain(m_theme);
}

HfTagOperations* ServiceRegistry::hfTagOperationsProvider() {
    return obtain(m_hfTagOperations, [this] {
        // C++ leaves the evaluation order of these arguments open. That does no harm, because the
        // inventory factory asks for the connector itself.
        return std::make_unique<HfTagOperations>(*connectionProvider(), *inventoryProvider(),
                                                 *snackBarProvider());
    });
}

HfTagMemory* ServiceRegistry::hfTagMemoryProvider() {
    return obtain(m_hfTagMemory, [this] {
        return std::make_unique<HfTagMemory>(TagOperationContext::fromServices(
            *connectionProvider(), *inventoryProvider(), *snackBarProvider()));
    });
}

UhfTagOperations* ServiceRegistry::uhfTagOperationsProvider() {
    return obtain(m_uhfTagOperations, [this] {
        return std::make_unique<UhfTagOperations>(*connectionProvider(), *inventoryProvider(),
                                                  *snackBarProvider());
    });
}

QString ServiceRegistry::hardwareName() {
    // Reads the device information on each call, so callers get the present name, or an empty
    // string when none is set.
    return deviceInfoProvider()->deviceInfo().hardwareName.value_or(QString());
}

}  // namespace tagbench::services
