// Serial discovery on fake USB serial ports: only the maker's ports are offered.
#include <gtest/gtest.h>
#include <QHash>
#include <QSignalSpy>
#include <QStringList>

#include <libserialport.h>

#include "services/discovery/serial_port_list.h"
#include "support/fake_usb_serial_ports.h"

namespace tagbench {
namespace {

using test::FakeUsbPortInfo;
using test::FakeUsbSerialPorts;

// The names libserialport lists, in its own order.
QStringList listedPortNames() {
    // The library hands back a null-terminated array that it allocated, so the names are copied
    // out before the array is freed. If listing fails, the result is empty and the caller's size
    // check stops the test.
    QStringList names;
    sp_port** list = nullptr;
    if (sp_list_ports(&list) == SP_OK) {
        for (sp_port** entry = list; *entry; ++entry) {
            names << QString::fromLocal8Bit(sp_get_port_name(*entry));
        }
        sp_free_port_list(list);
    }
    return names;
}

TEST(SerialDiscovery, ListsTheMakersPortsInAnyCaseAndSelectsTheLast) {
    TAGBENCH_REQUIRE_FAKE_SERIAL_PORTS();
    // Ports 3 and 6 must match although the maker's name differs in case and in the words after
    // it. Port 4 is foreign, and port 7 carries the name in its product text, which must not
    // count.
    FakeUsbSerialPorts ports({
        {3, QStringLiteral("ORVANTO GMBH"), QStringLiteral("Kestrel LR")},
        {4, QStringLiteral("Foreign Devices Inc."), QStringLiteral("Modem")},
        {6, QStringLiteral("Orvanto Systems"), QStringLiteral("Minnow NFC")},
        {7, QStringLiteral(""), QStringLiteral("Orvanto look-alike")},
    });
    ASSERT_TRUE(ports.error().isEmpty()) << ports.error().toStdString();
    const QStringList makers = {QStringLiteral("/dev/ttyUSB3"), QStringLiteral("/dev/ttyUSB6")};
    // Keeps the library's own order, which need not follow the port numbers; the order of the list
    // and the selected last port are both checked against it.
    QStringList expected;
    for (const QString& name : listedPortNames()) {
        if (makers.contains(name)) {
            expected << name;
        }
    }
    ASSERT_EQ(expected.size(), 2) << "the fixture's ports are not listed";

    services::SerialPortList list;

    QStringList names;
    for (const services::SerialPortInfo& port : list.ports()) {
        names << port.name;
    }
    EXPECT_EQ(names, expected);
    ASSERT_TRUE(list.selectedPort().has_value());
    EXPECT_EQ(list.selectedPort()->name, expected.last());
    const QHash<QString, QString> products = {{makers[0], QStringLiteral("Kestrel LR")},
                                              {makers[1], QStringLiteral("Minnow NFC")}};
    // Products are looked up by port name, so this check does not depend on the listing order.
    for (const services::SerialPortInfo& port : list.ports()) {
        EXPECT_EQ(port.usbProduct, products.value(port.name)) << port.name.toStdString();
    }
}

TEST(SerialDiscovery, NoMatchingPortLeavesNoSelection) {
    TAGBENCH_REQUIRE_FAKE_SERIAL_PORTS();
    // Held by pointer so that the port can be removed in mid-test, before the foreign one takes
    // the same number 2.
    auto ports = std::make_unique<FakeUsbSerialPorts>(
        QList<FakeUsbPortInfo>{{2, QStringLiteral("Orvanto"), QStringLiteral("Reader")}});
    ASSERT_TRUE(ports->error().isEmpty()) << ports->error().toStdString();
    services::SerialPortList list;
    // Proves that the list starts with a port, so that the empty list after the rescan is a real
    // change.
    ASSERT_EQ(list.ports().size(), 1);
    ports.reset();
    FakeUsbSerialPorts foreign({{2, QStringLiteral("Foreign"), QStringLiteral("Reader")}});
    ASSERT_TRUE(foreign.error().isEmpty()) << foreign.error().toStdString();
    // Attached after construction, so it counts just the rescan's signals: losing the port and the
    // selection together must give one.
    QSignalSpy changes(&list, &services::SerialPortList::changed);

    list.scan();

    EXPECT_TRUE(list.ports().isEmpty());
    EXPECT_FALSE(list.selectedPort().has_value());
    EXPECT_EQ(changes.count(), 1);
}

}  // namespace
}  // namespace tagbench
