#pragma once

// A reader connector of its own, connected to a simulated reader on loopback whatever its
// settings say, so that the window's parts can be shown connected over any kind of settings.

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include "device/comm/tcp_interface.h"
#include "services/connection/reader_device_connector.h"
#include "services/service_registry.h"
#include "sim/sim_process.h"
#include "support/recording_message_area.h"
#include "support/temporary_documents.h"

namespace tagbench::test {

class MainSimTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start({"--model", "KESTREL_LR"})); }
    void TearDown() override { QCoro::waitFor(connector.disconnect()); }

    QCoro::Task<void> apply(services::ConnectionSettings settings) {
        return connector.setConnectionSettings(std::move(settings), false);
    }

    void connectWith(const services::ConnectionSettings& settings) {
        QCoro::waitFor(apply(settings));
        QCoro::waitFor(connector.connect());
        ASSERT_EQ(connector.connectionState(), services::DeviceConnectionState::connected)
            << messages.errorTexts().join('\n').toStdString();
    }

    TemporaryDocuments documents;
    services::ServiceRegistry registry;
    RecordingMessageArea messages{*registry.snackBarProvider()};
    simtest::SimProcess sim;
    services::ReaderDeviceConnector connector{
        {registry.snackBarProvider(), registry.applicationDirectoryProvider(),
         registry.deviceInfoProvider(), nullptr},
        {},
        [this](const services::ConnectionSettings&) -> std::shared_ptr<device::CommInterface> {
            return std::make_shared<device::TcpInterface>(
                device::TcpSettings(QStringLiteral("127.0.0.1"), sim.port()));
        }};
};

}  // namespace tagbench::test
