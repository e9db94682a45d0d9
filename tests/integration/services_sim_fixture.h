#pragma once

// The program's own services, wired by the service registry, connected over TCP to a simulated
// reader on the loopback interface.

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QStringList>
#include <algorithm>
#include <functional>

#include <qcoro/qcorotask.h>

#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "sim/sim_process.h"
#include "support/posted_events.h"
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"

namespace tagbench::test {

class ServicesSimTest : public ::testing::Test {
protected:
    // The commands a dropped reader still waited for end while the services that started them
    // live, as they would in the program.
    void TearDown() override {
        QCoro::waitFor(connector().disconnect());
        runPostedEvents();
    }

    services::ReaderDeviceConnector& connector() { return *registry.connectionProvider(); }
    services::InventoryNotifier& inventory() { return *registry.inventoryProvider(); }
    services::ReaderConfigNotifier& config() { return *registry.readerConfigProvider(); }

    // Runs the event loop until the condition holds, waking on every change of the inventory and
    // at least every 50 ms.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
        QSignalSpy changes(&inventory(), &services::InventoryNotifier::changed);
        const QDeadlineTimer deadline(timeoutMs);
        while (!condition() && !deadline.hasExpired()) {
            changes.wait(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
        }
        return condition();
    }

    // Starts the simulator and connects to it; with `settled` also waits until the settings are
    // loaded and the inventory actions are enabled. Connecting must not show an error; its other
    // messages are dropped, so that a test sees only those of what it does.
    bool connectTo(const QStringList& simArguments, bool settled = true) {
        if (!sim.start(simArguments)) {
            return false;
        }
        // Made before connecting: its connect hook loads the reader's settings.
        inventory();
        QCoro::waitFor(connector().setConnectionSettings(
            {device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), sim.port(), std::nullopt,
             115200},
            false));
        QCoro::waitFor(connector().connect());
        const bool ready =
            settled ? waitUntil([this] { return inventory().inventoryEnabled(); })
                    : connector().connectionState() == services::DeviceConnectionState::connected;
        const QStringList errors = messages.errorTexts();
        messages.messages.clear();
        EXPECT_EQ(errors, QStringList());
        return ready && errors.isEmpty();
    }

    // The messages shown since the last call, as "error: text" or "info: text".
    QStringList takeMessages() {
        QStringList texts;
        for (const services::OperatorMessage& message : messages.messages) {
            texts << (message.kind == services::OperatorMessage::Kind::error
                          ? QStringLiteral("error: ")
                          : QStringLiteral("info: ")) +
                         message.text;
        }
        messages.messages.clear();
        return texts;
    }

    TemporaryDocuments documents;
    services::ServiceRegistry registry;
    RecordingMessageArea messages{*registry.snackBarProvider()};
    simtest::SimProcess sim;
};

}  // namespace tagbench::test
