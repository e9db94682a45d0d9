// The transport made for connection settings: none without an address, and a refusal of our own
// error type (which the connector's callers report by its text) for TCP settings without a port.
#include <gtest/gtest.h>

#include "rfid/tagbench_error.h"
#include "services/connection/transport_factory.h"
#include "support/qstring_printer.h"

namespace tagbench::test {
namespace {

using services::ConnectionSettings;

TEST(TransportFactory, SettingsWithoutAnAddressMakeNoTransport) {
    for (const ConnectionSettings& settings :
         {ConnectionSettings{device::ConnectionType::tcp, std::nullopt, 10001, std::nullopt,
                             115200},
          ConnectionSettings{device::ConnectionType::serial, std::nullopt, std::nullopt,
                             std::nullopt, 115200}}) {
        EXPECT_EQ(services::makeTransport(settings), nullptr);
    }
}

TEST(TransportFactory, TcpWithoutAPortIsRefusedWithOurErrorType) {
    const ConnectionSettings settings{device::ConnectionType::tcp, QStringLiteral("127.0.0.1"),
                                      std::nullopt, std::nullopt, 115200};
    try {
        services::makeTransport(settings);
        FAIL() << "no refusal";
    } catch (const rfid::TagbenchError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("TCP settings without a port"));
    }
}

TEST(TransportFactory, CompleteSettingsMakeAnUnopenedTransport) {
    for (const ConnectionSettings& settings :
         {ConnectionSettings{device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), 10001,
                             std::nullopt, 115200},
          ConnectionSettings{device::ConnectionType::serial, std::nullopt, std::nullopt,
                             QStringLiteral("/dev/ttyUSB0"), 115200}}) {
        const auto transport = services::makeTransport(settings);
        ASSERT_NE(transport, nullptr);
        EXPECT_FALSE(transport->isConnected());
    }
}

}  // namespace
}  // namespace tagbench::test
