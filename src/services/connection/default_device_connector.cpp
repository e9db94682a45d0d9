/*
 * Turns connection settings into a transport, keeps them in a JSON file in the application folder
 * and publishes what the connected device says about itself. After the first frame the stored file
 * is read and applied through setConnectionSettings without saving; a new choice takes the same
 * path and is then written out. Problems with the file or with making a transport are logged, and
 * the connector carries on. identify() works on m_device, which a derived class must set
 * beforehand, and relies on that class's disconnect() when the dialogue fails.
 */
#include "services/connection/default_device_connector.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <exception>
#include <utility>

#include "rfid/detached_task.h"
#include "rfid/tagbench_error.h"
#include "services/connection/device_info_notifier.h"
#include "services/connection/transport_factory.h"
#include "services/csv/atomic_file_writer.h"
#include "services/frame/application_directory_notifier.h"
#include "services/frame/frame_scheduler.h"
#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench::services {

Q_LOGGING_CATEGORY(lcConnector, "tagbench.connection")

DefaultDeviceConnector::DefaultDeviceConnector(Services services, DeviceFactory deviceFactory,
                                               TransportFactory transportFactory, QObject* parent)
    : DeviceConnector(parent),
      m_services(services),
      m_deviceFactory(std::move(deviceFactory)),
      m_transportFactory(transportFactory ? std::move(transportFactory)
                                          : TransportFactory(makeTransport)) {
    if (m_services.frameScheduler) {
        // After the first frame, so that the application folder already has its final name.
        m_services.frameScheduler->addPostFrameCallback([self = QPointer(this)] {
            // The scheduler may run this after the connector is destroyed; the QPointer is null by
            // then and the load is skipped.
            if (self) {
                rfid::startDetached(self->loadConnectionSettings(),
                                    QStringLiteral("Loading the connection settings"));
            }
        });
    }
}

std::shared_ptr<device::GenericDevice> DefaultDeviceConnector::makeDevice(
    device::CommInterface* transport) const {
    // The factory has to be set, because calling an empty std::function throws
    // std::bad_function_call.
    return m_deviceFactory(transport);
}

// The settings come by value because the coroutine can outlast the caller's object while it waits
// for the save.
QCoro::Task<void> DefaultDeviceConnector::setConnectionSettings(ConnectionSettings settings,
                                                                bool saveSettings) {
    m_connectionSettings = settings;
    try {
        // m_transport is replaced only when the factory returns a transport. After a null result
        // or an exception the previous one stays, while m_connectionSettings already holds the new
        // values.
        if (auto transport = m_transportFactory(settings)) {
            // Tapped before it is stored and announced, so that observers of changed() find a
            // transport whose lines are already shown.
            transport->setLineTap(lineTap());
            m_transport = std::move(transport);
        }
    } catch (const std::exception& e) {
        qCWarning(lcConnector).noquote()
            << "Could not make a transport for" << settings.toString() << ":" << e.what();
    }
    emit changed();
    if (saveSettings) {
        co_await saveConnectionSettings(std::move(settings));
    }
}

QCoro::Task<void> DefaultDeviceConnector::saveConnectionSettings(ConnectionSettings settings) {
    const QString folder = co_await m_services.applicationDirectory->getApplicationDirectory();
    // mkpath also succeeds when the folder exists, so this fails only if the folder is really
    // unavailable.
    if (!QDir().mkpath(folder)) {
        qCWarning(lcConnector).noquote() << "Could not create the folder" << folder;
        co_return;
    }
    // Written aside, synced and renamed over the old file, so an interrupted save or a full disk
    // never leaves a truncated file behind.
    const QString failure =
        AtomicFileWriter::writeNow(folder + QLatin1String(settingsFileName), settings.toJsonText());
    // An empty text means the write succeeded; otherwise it holds the reason.
    if (!failure.isEmpty()) {
        qCWarning(lcConnector).noquote() << "Could not save the connection settings:" << failure;
    }
}

QCoro::Task<void> DefaultDeviceConnector::loadConnectionSettings() {
    const QString folder = co_await m_services.applicationDirectory->getApplicationDirectory();
    // Folder and name are joined without a separator, so the folder text must bring its own at the
    // end.
    const QString path = folder + QLatin1String(settingsFileName);
    // No file is the normal case before the first save, hence no warning.
    if (!QFile::exists(path)) {
        co_return;
    }
    std::optional<ConnectionSettings> settings;
    try {
        // If this throws, the settings in memory stay as they were and the file is left on disk
        // until the next save replaces it.
        settings = ConnectionSettings::readFile(path);
    } catch (const std::exception& e) {
        qCWarning(lcConnector).noquote()
            << "Ignoring the connection settings file" << path << ":" << e.what();
        co_return;
    }
    // Not saved, since the values have just come from that file.
    co_await setConnectionSettings(*settings, false);
}

QCoro::Task<bool> DefaultDeviceConnector::identify() {
    m_identifying = true;
    emit changed();
    // Held for the whole dialogue: a disconnect meanwhile forgets the device.
    const std::shared_ptr<device::GenericDevice> device = m_device;
    bool identified = false;
    // Without a device the result stays false and takes the same path as a failed dialogue.
    if (device) {
        identified = co_await device->identify();
    }
    if (!identified) {
        // In other states a disconnect has already run or is running, for example after a lost
        // link during the dialogue, so a second message and disconnect are skipped.
        if (m_connectionState == DeviceConnectionState::connected ||
            m_connectionState == DeviceConnectionState::connecting) {
            qCWarning(lcConnector) << "Identification failed";
            m_services.snackBar->showError(
                QStringLiteral("Could not get device information. Disconnecting..."));
            co_await disconnect();
        }
        m_identifying = false;
        emit changed();
        co_return false;
    }
    // Read through the local pointer, because m_device may have been cleared during the wait.
    const device::DeviceInfo info = device->deviceInfo();
    DeviceInfoNotifier* notifier = m_services.deviceInfo;
    // The notifier trims and reformats what it is given, and each setter emits changed(), so
    // observers see the values arrive one after another.
    notifier->setFwName(info.firmwareName);
    notifier->setFwRevision(info.firmwareVersion);
    notifier->setHwName(info.hardwareName);
    notifier->setHwRevision(info.hardwareVersion);
    notifier->setSerialNumber(info.serialNumber);
    qCInfo(lcConnector).noquote() << "Set device info: " + info.toString();
    m_identifying = false;
    emit changed();
    co_return true;
}

}  // namespace tagbench::services
