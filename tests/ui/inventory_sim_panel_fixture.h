#pragma once

// The program's services, wired by the service registry, connected over TCP to a simulated reader
// on the loopback interface, for the panels that show the inventory and the reader's actions.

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
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"

namespace tagbench::test {

class SimPanelTest : public ::testing::Test {
protected:
    void TearDown() override { QCoro::waitFor(connector().disconnect()); }

    ReaderDeviceConnector& connector() { return *registry.connectionProvider(); }
    InventoryNotifier& inventory() { return *registry.inventoryProvider(); }
    ReaderConfigNotifier& config() { return *registry.readerConfigProvider(); }

    // Runs the event loop until the condition holds, waking on every change of the inventory.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
        QSignalSpy changes(&inventory(), &InventoryNotifier::changed);
        const QDeadlineTimer deadline(timeoutMs);
        while (!condition() && !deadline.hasExpired()) {
            changes.wait(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
        }
        return condition();
    }

    // Starts the simulator and connects to it; with `settled` also waits until the settings are
    // loaded and the inventory actions are enabled.
    bool connectTo(const QStringList& simArguments, bool settled = true) {
        if (!sim.start(simArguments)) {
            return false;
        }
        QCoro::waitFor(connector().setConnectionSettings(
            {ConnectionType::tcp, QStringLiteral("127.0.0.1"), sim.port(), std::nullopt, 115200},
            false));
        QCoro::waitFor(connector().connect());
        if (!settled) {
            return connector().connectionState() == DeviceConnectionState::connected;
        }
        const bool ready = waitUntil([this] { return inventory().inventoryEnabled(); });
        messages.messages.clear();
        return ready;
    }

    TemporaryDocuments documents;
    ServiceRegistry registry;
    RecordingMessageArea messages{*registry.snackBarProvider()};
    simtest::SimProcess sim;
};

}  // namespace tagbench::test
