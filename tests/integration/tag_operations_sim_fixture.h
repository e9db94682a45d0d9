#pragma once

// The program's own services, wired by the service registry, connected over TCP to a simulated
// reader on the loopback interface, for the tag operations end to end.

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QStringList>
#include <algorithm>
#include <memory>

#include <qcoro/qcorotask.h>

#include "rfid/inventory_result.h"
#include "services/connection/reader_device_connector.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "sim/sim_process.h"
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"

namespace tagbench::test {

class TagOperationsSimTest : public ::testing::Test {
protected:
    void TearDown() override { QCoro::waitFor(connector().disconnect()); }

    ReaderDeviceConnector& connector() { return *registry.connectionProvider(); }
    InventoryNotifier& inventory() { return *registry.inventoryProvider(); }

    // Starts the simulator, connects to it and waits until the connection's settings are loaded
    // and the inventory actions are enabled.
    bool connectTo(QStringList simArguments) {
        if (!sim.start(std::move(simArguments))) {
            return false;
        }
        InventoryNotifier& rows = inventory();
        QCoro::waitFor(connector().setConnectionSettings(
            {ConnectionType::tcp, QStringLiteral("127.0.0.1"), sim.port(), std::nullopt, 115200},
            false));
        QCoro::waitFor(connector().connect());
        QSignalSpy changes(&rows, &InventoryNotifier::changed);
        const QDeadlineTimer deadline(5000);
        while (!rows.inventoryEnabled() && !deadline.hasExpired()) {
            changes.wait(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        }
        takeMessages();
        return rows.inventoryEnabled();
    }

    // The messages shown since the last call, as "error: text" or "info: text".
    QStringList takeMessages() {
        QStringList texts;
        for (const OperatorMessage& message : messages.messages) {
            texts << (message.kind == OperatorMessage::Kind::error ? QStringLiteral("error: ")
                                                                   : QStringLiteral("info: ")) +
                         message.text;
        }
        messages.messages.clear();
        return texts;
    }

    TemporaryDocuments documents;
    ServiceRegistry registry;
    RecordingMessageArea messages{*registry.snackBarProvider()};
    simtest::SimProcess sim;
};

}  // namespace tagbench::test
