/*
 * Checks how one address text is cut into host and port and put together again. The first table
 * runs split() over good and faulty texts and looks at the fault before the parts. The second
 * feeds the text from join() back into split(), so a change to the notation has to be made in
 * both.
 */
#include <gtest/gtest.h>
#include <QList>

#include "services/connection/host_port.h"
#include "support/qstring_printer.h"

namespace tagbench {
namespace {

using Fault = services::HostPort::Fault;

TEST(HostPort, SplitsTheHostFromAnOptionalPortAndNamesWhatIsWrong) {
    struct Case {
        QString address;
        QString host;
        std::optional<int> port;
        Fault fault;
    };
    // Ports 1 to 65535 pass, while 0 and 65536 are port faults. A missing host is an address fault
    // even beside a good port, as in ":4001". Brackets set an IPv6 host apart from its port.
    const QList<Case> cases{
        {"10.0.0.5", "10.0.0.5", std::nullopt, Fault::none},
        {"127.0.0.32:46057", "127.0.0.32", 46057, Fault::none},
        {"reader.local:1", "reader.local", 1, Fault::none},
        {"reader.local:65535", "reader.local", 65535, Fault::none},
        {"[::1]", "::1", std::nullopt, Fault::none},
        {"[fe80::2]:4001", "fe80::2", 4001, Fault::none},
        {"fe80::2", "fe80::2", std::nullopt, Fault::none},  // a bare IPv6 address
        {"reader.local:0", "", std::nullopt, Fault::port},
        {"reader.local:65536", "", std::nullopt, Fault::port},
        {"reader.local:http", "", std::nullopt, Fault::port},
        {"reader.local:", "", std::nullopt, Fault::port},
        {"[::1]:x", "", std::nullopt, Fault::port},
        {":4001", "", std::nullopt, Fault::address},
        {"", "", std::nullopt, Fault::address},
        {"[::1", "", std::nullopt, Fault::address},
        {"[::1]4001", "", std::nullopt, Fault::address},
        {"[]:4001", "", std::nullopt, Fault::address},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const services::HostPort split = services::HostPort::split(c.address);
        EXPECT_EQ(split.fault, c.fault);
        // For a faulty text just the fault is compared; the empty host in those rows is a filler.
        if (c.fault == Fault::none) {
            EXPECT_EQ(split.host, c.host);
            EXPECT_EQ(split.port, c.port);
        }
    }
}

TEST(HostPort, JoinWritesThePortOnlyWhenItIsNotTheDefaultAndSplitsBack) {
    struct Case {
        QString host;
        int port;
        QString text;
    };
    const QList<Case> cases{
        {"10.0.0.5", 10001, "10.0.0.5"},
        {"10.0.0.5", 4001, "10.0.0.5:4001"},
        {"fe80::2", 4001, "[fe80::2]:4001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(services::HostPort::join(c.host, c.port, 10001), c.text);
        const services::HostPort back = services::HostPort::split(c.text);
        EXPECT_EQ(back.host, c.host);
        EXPECT_EQ(back.port.value_or(10001), c.port);
    }
}

}  // namespace
}  // namespace tagbench
