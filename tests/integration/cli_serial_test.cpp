// tagbench-cli over a real serial port: a fake USB serial port of the maker wired to the reader
// simulator's pseudo-terminal. The tool runs as a child of this test, so it sees the same ports.

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>

#include "integration/cli_process.h"
#include "sim/sim_process.h"
#include "support/fake_usb_serial_ports.h"
#include "support/serial_relay.h"

namespace tagbench {
namespace {

using clitest::CliRunner;
using clitest::text;

TEST(CliSerialTest, DiscoversThePortThenIdentifiesAndInventoriesThroughIt) {
    TAGBENCH_REQUIRE_FAKE_SERIAL_PORTS();
    test::FakeUsbSerialPorts ports({{5, QStringLiteral("Orvanto"), QStringLiteral("Kestrel FL")},
                                    {6, QStringLiteral("Foreign"), QStringLiteral("Modem")}});
    ASSERT_TRUE(ports.error().isEmpty()) << ports.error().toStdString();
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--serial", "--model", "KESTREL_FL", "--tags", "3", "--seed", "5"}));
    ASSERT_TRUE(sim.firstLine().startsWith("Serial port /dev/")) << sim.firstLine().constData();
    const test::RawTerminal simEnd(sim.firstLine().mid(QByteArray("Serial port ").size()));
    ASSERT_GE(simEnd.fd(), 0) << std::strerror(errno);
    const test::ByteRelay relay(ports.masterFd(0), simEnd.fd());
    CliRunner cli;

    // Without an Avahi daemon the network half reports that it is unavailable, after the
    // serial half has been printed.
    const auto discovered = cli.run({"discover", "--seconds", "1"});
    ASSERT_FALSE(discovered.out.isEmpty()) << discovered.describe();
    const auto devices = discovered.json();
    ASSERT_EQ(devices.size(), 1u) << discovered.describe();
    EXPECT_EQ(devices.front()["kind"], "serial");
    EXPECT_EQ(text(devices.front()["port"]), ports.portName(0));
    EXPECT_EQ(devices.front()["manufacturer"], "Orvanto");
    EXPECT_EQ(devices.front()["product"], "Kestrel FL");

    const auto identified = cli.run({"--serial", ports.portName(0), "identify"});
    ASSERT_EQ(identified.status, 0) << identified.describe();
    const auto values = identified.json();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.front()["hardwareName"], "KESTREL_FL");
    EXPECT_EQ(values.front()["readerClass"], "ReaderKestrelFL");

    const auto inventory = cli.run({"--serial", ports.portName(0), "inventory", "--mux"});
    ASSERT_EQ(inventory.status, 0) << inventory.describe();
    EXPECT_EQ(inventory.json().size(), 3u) << inventory.describe();
    EXPECT_TRUE(cli.filesInHome().isEmpty()) << cli.filesInHome().join(' ').toStdString();

    const auto missing = cli.run({"--serial", "/dev/ttyUSB9", "identify"});
    EXPECT_EQ(missing.status, 1) << missing.describe();
    EXPECT_TRUE(missing.out.isEmpty());
    // The reason first, then the connector's own line.
    EXPECT_EQ(missing.errLines(),
              (QStringList{"No serial port at /dev/ttyUSB9: the path does not exist",
                           "Could not connect"}))
        << missing.describe();
}

}  // namespace
}  // namespace tagbench
