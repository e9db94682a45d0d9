#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tagbench::services {

class ApplicationDirectoryNotifier;
class CommissionNotifier;
class DeviceInfoNotifier;
class FrameScheduler;
class HfTagMemory;
class HfTagOperations;
class InventoryNotifier;
class LocateNotifier;
class LoggingNotifier;
class NetworkDeviceProvider;
class ProtocolConsole;
class ReaderConfigNotifier;
class ReaderDeviceConnector;
class SerialPortList;
class SnackBarStateNotifier;
class TagOperationPreparation;
class ThemeNotifier;
class UhfTagOperations;

// Owns every application-wide service; each is created on first use and lives until the
// registry goes, which destroys them in the reverse order of their creation, so a service never
// outlives one it found here while being built.
//
// Adding a service: declare its accessor and its slot below, and define the accessor in the
// .cpp as `return obtain(m_slot);` (or with a factory lambda when it needs other services).
class ServiceRegistry : public QObject {
    Q_OBJECT
public:
    explicit ServiceRegistry(QObject* parent = nullptr);
    ~ServiceRegistry() override;

    ApplicationDirectoryNotifier* applicationDirectoryProvider();
    CommissionNotifier* commissionProvider();
    ReaderDeviceConnector* connectionProvider();
    DeviceInfoNotifier* deviceInfoProvider();
    FrameScheduler* frameSchedulerProvider();
    HfTagOperations* hfTagOperationsProvider();
    HfTagMemory* hfTagMemoryProvider();
    InventoryNotifier* inventoryProvider();
    LocateNotifier* locateProvider();
    LoggingNotifier* loggingProvider();
    NetworkDeviceProvider* networkDeviceProvider();
    ProtocolConsole* protocolConsoleProvider();
    ReaderConfigNotifier* readerConfigProvider();
    SerialPortList* serialPortListProvider();
    SnackBarStateNotifier* snackBarProvider();
    TagOperationPreparation* tagOperationPreparationProvider();
    ThemeNotifier* themeProvider();
    UhfTagOperations* uhfTagOperationsProvider();

private:
    // The connected device's hardware name, for the services' log line of a missing reader.
    QString hardwareName();

    template <typename T, typename Factory>
    T* obtain(std::unique_ptr<T>& slot, Factory&& make) {
        if (!slot) {
            auto service = std::forward<Factory>(make)();
            slot = std::move(service);
            m_teardown.push_back([&slot] { slot.reset(); });
        }
        return slot.get();
    }

    template <typename T>
    T* obtain(std::unique_ptr<T>& slot) {
        return obtain(slot, [] { return std::make_unique<T>(); });
    }

    std::vector<std::function<void()>> m_teardown;

    std::unique_ptr<ApplicationDirectoryNotifier> m_applicationDirectory;
    std::unique_ptr<ReaderDeviceConnector> m_connection;
    std::unique_ptr<DeviceInfoNotifier> m_deviceInfo;
    std::unique_ptr<FrameScheduler> m_frameScheduler;
    std::unique_ptr<HfTagOperations> m_hfTagOperations;
    std::unique_ptr<HfTagMemory> m_hfTagMemory;
    std::unique_ptr<InventoryNotifier> m_inventory;
    std::unique_ptr<LocateNotifier> m_locate;
    std::unique_ptr<CommissionNotifier> m_commission;
    std::unique_ptr<LoggingNotifier> m_logging;
    std::unique_ptr<NetworkDeviceProvider> m_networkDevices;
    std::unique_ptr<ProtocolConsole> m_protocolConsole;
    std::unique_ptr<ReaderConfigNotifier> m_readerConfig;
    std::unique_ptr<SerialPortList> m_serialPorts;
    std::unique_ptr<SnackBarStateNotifier> m_snackBar;
    std::unique_ptr<TagOperationPreparation> m_tagOperationPreparation;
    std::unique_ptr<ThemeNotifier> m_theme;
    std::unique_ptr<UhfTagOperations> m_uhfTagOperations;
};

}  // namespace tagbench::services
