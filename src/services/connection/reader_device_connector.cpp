/*
 * Runs the connection sequence in two stages. A generic device opens the first link to learn the
 * hardware name; that link is closed silently, and the reader implementation chosen by the name
 * opens a second one on a fresh transport. A disconnect can run during the waits in connect(), so
 * m_connectionState is checked again before the attempt goes on. disconnect() handles the visible
 * state and messages, while closeConnection() releases device and reader and has the transport
 * made anew. Error callbacks tell the operator and, for a lost link or a network error, start a
 * disconnect of their own.
 */
#include "services/connection/reader_device_connector.h"

#include <QLoggingCategory>
#include <QPointer>
#include <exception>
#include <utility>

#include "reader/models/reader_catalogue.h"
#include "rfid/detached_task.h"
#include "rfid/tagbench_error.h"
#include "services/connection/deferred_delete.h"
#include "services/connection/device_info_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"

namespace tagbench::services {

Q_LOGGING_CATEGORY(lcReaderConnector, "tagbench.connection.reader")

namespace {

// libserialport's code for a port the user may not open.
constexpr int permissionDenied = 13;

// Fills in a default so that the base class does not end up calling an empty factory.
ReaderDeviceConnector::DeviceFactory orGenericDevice(ReaderDeviceConnector::DeviceFactory factory) {
    if (factory) {
        return factory;
    }
    return [](device::CommInterface* transport) {
        return makeDeferredShared<device::GenericDevice>(transport);
    };
}

// The reader borrows its transport; whoever still holds the reader keeps the transport alive
// too, even after the connector has moved on to a fresh one.
std::shared_ptr<reader::Reader> shareReader(std::unique_ptr<reader::Reader> reader,
                                            std::shared_ptr<device::CommInterface> transport) {
    // Needed before the shared_ptr is made: one built from a null pointer with a deleter still
    // calls that deleter, which would use the null pointer.
    if (!reader) {
        return nullptr;
    }
    // release() gives up the unique_ptr's immediate delete in favour of deletion from the event
    // loop.
    return std::shared_ptr<reader::Reader>(reader.release(),
                                           [transport](reader::Reader* r) { r->deleteLater(); });
}

}  // namespace

ReaderDeviceConnector::ReaderDeviceConnector(Services services, DeviceFactory deviceFactory,
                                             TransportFactory transportFactory, QObject* parent)
    : DefaultDeviceConnector(services, orGenericDevice(std::move(deviceFactory)),
                             std::move(transportFactory), parent) {}

ReaderDeviceConnector::~ReaderDeviceConnector() = default;

device::ErrorCallback ReaderDeviceConnector::callback(
    void (ReaderDeviceConnector::*handler)(const device::CommError&)) {
    // Wraps a member function so that an error arriving after the connector is destroyed is
    // dropped.
    return [self = QPointer(this), handler](const device::CommError& error) {
        if (self) {
            (self->*handler)(error);
        }
    };
}

void ReaderDeviceConnector::setState(DeviceConnectionState state) {
    m_connectionState = state;
    emit changed();
}

QCoro::Task<void> ReaderDeviceConnector::connect() {
    // A second call during a running attempt or an open connection does nothing, so two attempts
    // do not share one transport.
    if (m_connectionState == DeviceConnectionState::connected ||
        m_connectionState == DeviceConnectionState::connecting) {
        co_return;
    }
    // Held until the attempt ends: the identification dialogue keeps writing to it even when a
    // disconnect meanwhile has replaced it by a fresh one.
    const std::shared_ptr<device::CommInterface> transport = m_transport;
    if (!transport) {
        qCWarning(lcReaderConnector) << "Cannot connect: no usable connection settings";
        co_return;
    }
    // Details of the previous device must not remain, because the hardware name decides later
    // which reader is made.
    services().deviceInfo->reset();
    transport->setOnSocketException(callback(&ReaderDeviceConnector::onLostConnection));
    m_device = makeDevice(transport.get());
    setState(DeviceConnectionState::connecting);

    // A second owner: a disconnect during the waits below clears m_device while its connect() may
    // still be running.
    const std::shared_ptr<device::GenericDevice> device = m_device;
    // Named, not written into the co_await: g++ 12 destroys such temporaries twice.
    const device::ErrorCallback onError = callback(&ReaderDeviceConnector::onConnectionError);
    const device::GenericDevice::LineListener ignoreLines = [](const QString&) {};
    // The outcome is carried out of the try block because co_await is not allowed in a catch
    // handler; an exception then counts as a failed open.
    bool opened = false;
    try {
        opened = co_await device->connect(onError, ignoreLines);
    } catch (...) {
        qCWarning(lcReaderConnector).noquote()
            << "Opening the device failed:" << rfid::describeException(std::current_exception());
    }
    if (!opened) {
        co_await disconnect();
        qCWarning(lcReaderConnector) << "Could not open the transport";
        services().snackBar->showError(QStringLiteral("Could not connect"));
        co_return;
    }

    const bool identified = co_await identify();
    if (!identified) {
        co_return;  // identify() has told the operator and disconnected
    }
    // A lost connection during identification has already disconnected and told the operator;
    // going on would open a new link behind their back.
    if (m_connectionState != DeviceConnectionState::connecting) {
        // identify() published its results after that disconnect had cleared them, so they are
        // cleared once more.
        services().deviceInfo->reset();
        co_return;
    }

    // The silent form leaves the state at connecting and keeps the hardware name that
    // connectReader() needs, and it replaces the used transport with a new one.
    co_await disconnect(true);
    const bool readerConnected = co_await connectReader();
    // Read after the wait, since an error callback or the operator may have disconnected in the
    // meantime.
    const bool givenUp = m_connectionState != DeviceConnectionState::connecting;
    if (readerConnected && !givenUp) {
        setState(DeviceConnectionState::connected);
        co_return;
    }
    if (readerConnected) {
        // A disconnect while the reader was opening its link found nothing open to close.
        if (m_transport && m_transport->isConnected()) {
            // Called directly because disconnect() returns at once when the state is already
            // disconnected; silent, as that earlier disconnect has updated the state.
            co_await closeConnection(true);
        }
        co_return;
    }
    // The report comes before disconnect(), which can clear both m_reader and the hardware name
    // that the report looks at.
    reportReaderFailure();
    co_await disconnect();
}

void ReaderDeviceConnector::reportReaderFailure() {
    if (!m_reader) {
        qCWarning(lcReaderConnector).noquote()
            << "No reader for the hardware name"
            << services().deviceInfo->deviceInfo().hardwareName.value_or(QString());
        services().snackBar->showError(QStringLiteral("Reader is not supported"));
    } else {
        qCWarning(lcReaderConnector) << "The reader did not connect";
        services().snackBar->showError(QStringLiteral("Could not connect to reader"));
    }
}

QCoro::Task<bool> ReaderDeviceConnector::connectReader() {
    // Taken from the member again, because the silent disconnect has replaced the transport used
    // for identification.
    const std::shared_ptr<device::CommInterface> transport = m_transport;
    if (!transport) {
        co_return false;
    }
    try {
        // Upper case makes the lookup independent of how the device spells its name; an unknown
        // name is looked up as empty text.
        const QString name =
            services().deviceInfo->deviceInfo().hardwareName.value_or(QString()).toUpper();
        m_reader =
            shareReader(reader::getReaderImplementationByName(transport.get(), name), transport);
        if (!m_reader) {
            co_return false;
        }
        // Keeps the reader alive through its own connect() if a disconnect clears m_reader
        // meanwhile.
        const std::shared_ptr<reader::Reader> reader = m_reader;
        const device::ErrorCallback onError = callback(&ReaderDeviceConnector::onConnectionError);
        // Awaited inside the try block, so that an exception from the reader is logged below and
        // ends as false.
        co_return co_await reader->connect(onError);
    } catch (...) {
        qCWarning(lcReaderConnector).noquote()
            << "Connecting the reader failed:" << rfid::describeException(std::current_exception());
    }
    co_return false;
}

QCoro::Task<void> ReaderDeviceConnector::disconnect(bool disconnectSilently) {
    // Several paths may ask for the same disconnect, such as an error callback and the failing
    // connect(); the later call returns here.
    if (m_connectionState == DeviceConnectionState::disconnecting ||
        m_connectionState == DeviceConnectionState::disconnected) {
        co_return;
    }
    // Set before the first wait so that a second call in the meantime is turned away above. The
    // silent form changes no state and shows no message.
    if (!disconnectSilently) {
        setState(DeviceConnectionState::disconnecting);
    }
    if (m_transport && m_transport->isConnected()) {
        // Awaited outside the condition: g++ 12 leaks the frame of a co_await written there.
        const bool closed = co_await closeConnection(disconnectSilently);
        if (!closed) {
            if (!disconnectSilently) {
                services().snackBar->showError(QStringLiteral("Could not disconnect..."));
                // Back to connected, a state from which disconnect() can be tried again.
                setState(DeviceConnectionState::connected);
            }
            co_return;
        }
    } else {
        // With nothing open only the published details are cleared; the transport is not made
        // anew.
        services().deviceInfo->reset();
    }
    if (!disconnectSilently) {
        setState(DeviceConnectionState::disconnected);
    }
}

QCoro::Task<bool> ReaderDeviceConnector::closeConnection(bool disconnectSilently) {
    try {
        // The local pointer keeps the device alive while it closes. The member is cleared only
        // afterwards, so if closing throws, the device is still there for another try.
        if (const std::shared_ptr<device::GenericDevice> device = m_device) {
            co_await device->disconnect();
            m_device.reset();
        }
        if (const std::shared_ptr<reader::Reader> reader = m_reader) {
            co_await reader->disconnect();
            m_reader.reset();
            // Goes through the local pointer, as m_reader is already empty.
            reader->abandon();
        }
        if (!disconnectSilently) {
            // The silent close sits between identification and the choice of the reader, which
            // still needs the hardware name.
            services().deviceInfo->reset();
        }
        if (m_connectionSettings) {
            const ConnectionSettings settings = *m_connectionSettings;
            // Puts a fresh transport in place for the next link, made from the same settings, so
            // there is nothing to save. It comes last because device and reader borrow the old
            // one.
            co_await setConnectionSettings(settings, false);
        }
        co_return true;
    } catch (...) {
        qCWarning(lcReaderConnector).noquote() << "Closing the connection failed:"
                                               << rfid::describeException(std::current_exception());
    }
    co_return false;
}

// Network errors start a disconnect here. Serial errors at most show a message, because the failed
// open returns to connect(), which disconnects.
void ReaderDeviceConnector::onConnectionError(const device::CommError& error) {
    qCWarning(lcReaderConnector).noquote() << "Connection error:" << error.toString();
    if (!error.fromSerialPort) {
        services().snackBar->showError(
            QStringLiteral("A connection error occurred. Disconnecting..."));
        rfid::startDetached(disconnect(), QStringLiteral("Disconnecting after a connection error"));
        return;
    }
    // Dropping the member does not destroy the transport under the running attempt, since
    // connect() holds its own reference. A later connect() finds none and returns with a warning.
    if (error.osErrorCode == permissionDenied) {
        // Until the operator applies settings again there is nothing to connect with.
        m_transport.reset();
        services().snackBar->showError(
            QStringLiteral("Permission denied: User must be part of the dialout group"));
    } else if (error.badPath) {
        // A typed or stored path that names no device: the operator learns which and why.
        services().snackBar->showError(error.message);
    }
    // Serial port errors end the attempt, which reports them itself.
}

void ReaderDeviceConnector::onLostConnection(const device::CommError& error) {
    qCWarning(lcReaderConnector).noquote() << "Lost connection:" << error.toString();
    services().snackBar->showError(QStringLiteral("Lost connection to device"));
    // Started detached because a callback cannot wait. If connect() is still identifying, the
    // state this sets is what makes it stop.
    rfid::startDetached(disconnect(), QStringLiteral("Disconnecting after a lost connection"));
}

}  // namespace tagbench::services
