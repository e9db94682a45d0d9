// Which serial ports the connection dialog offers, from a list the test makes up.
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QStringList>

#include "services/discovery/serial_port_list.h"

namespace tagbench {
namespace {

using services::SerialPortInfo;
using services::SerialPortList;

// The other two fields stay empty, so only the name and the manufacturer can decide what is
// offered.
SerialPortInfo port(const char* name, const char* manufacturer) {
    return SerialPortInfo{QString::fromLatin1(name), QString(), QString::fromLatin1(manufacturer),
                          QString()};
}

QStringList names(const QList<SerialPortInfo>& ports) {
    QStringList result;
    for (const SerialPortInfo& p : ports) {
        result << p.name;
    }
    return result;
}

// The maker is matched without regard to case; "Not Orvant0" ends in a zero and does not match.
// Within the maker's ports and within the rest, the listed order is kept, not sorted. The
// selection falls on the last maker port, ttyUSB1 here, or on the first port offered if the maker
// has none.
TEST(SerialPortListTest, OffersTheMakersPortsByDefaultAndEveryPortMakersFirstOnRequest) {
    const QList<SerialPortInfo> listed = {
        port("/dev/ttyS0", ""),
        port("/dev/ttyUSB0", "ORVANTO GMBH"),
        port("/dev/ttyACM0", "Foreign Devices Inc."),
        port("/dev/ttyUSB1", "orvanto systems"),
        port("/dev/pts/3", ""),
        port("/dev/ttyUSB2", "Not Orvant0"),
    };
    struct Case {
        const char* what;
        QList<SerialPortInfo> listed;
        bool showAll;
        QStringList offered;
        QString selected;  // empty: none
    };
    const QList<Case> cases = {
        {"default filter", listed, false, {"/dev/ttyUSB0", "/dev/ttyUSB1"}, "/dev/ttyUSB1"},
        {"all, maker first",
         listed,
         true,
         {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0", "/dev/pts/3",
          "/dev/ttyUSB2"},
         "/dev/ttyUSB1"},
        {"no maker port", {port("/dev/ttyS1", ""), port("/dev/ttyS0", "")}, false, {}, ""},
        {"all without a maker port",
         {port("/dev/ttyS1", ""), port("/dev/ttyS0", "")},
         true,
         {"/dev/ttyS1", "/dev/ttyS0"},
         "/dev/ttyS1"},
        {"nothing listed", {}, true, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(SerialPortList::offeredPorts(c.listed, c.showAll)), c.offered);
        // The scan function holds its own copy, because the list calls it again when the choice of
        // ports changes.
        const QList<SerialPortInfo> source = c.listed;
        SerialPortList list([source] { return source; });
        list.setShowAllPorts(c.showAll);
        EXPECT_EQ(names(list.ports()), c.offered);
        // Having no selected port turns into a null string, which compares equal to the empty one
        // in the case.
        EXPECT_EQ(list.selectedPort() ? list.selectedPort()->name : QString(), c.selected);
    }
}

// Construction scans once, and the first switch to all ports scans again. Repeating the same value
// must neither scan nor signal, so the counts stay at 2 and 1.
TEST(SerialPortListTest, TheChoiceOfPortsRescansOnlyWhenItChanges) {
    int scans = 0;
    SerialPortList list([&scans] {
        ++scans;
        return QList<SerialPortInfo>{port("/dev/ttyS0", ""), port("/dev/ttyUSB0", "Orvanto")};
    });
    QSignalSpy changes(&list, &SerialPortList::changed);
    EXPECT_FALSE(list.showsAllPorts());
    EXPECT_EQ(scans, 1);

    list.setShowAllPorts(true);
    EXPECT_EQ(names(list.ports()), (QStringList{"/dev/ttyUSB0", "/dev/ttyS0"}));
    list.setShowAllPorts(true);
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(changes.count(), 1);

    list.setShowAllPorts(false);
    EXPECT_EQ(names(list.ports()), QStringList{"/dev/ttyUSB0"});
    EXPECT_EQ(changes.count(), 2);
}

TEST(SerialPortListTest, AListLongerThanTheBoundIsCut) {
    QList<SerialPortInfo> listed;
    // The <= makes one port more than the bound, numbered from 0 to kMaxPorts, so exactly the last
    // one must go.
    for (int i = 0; i <= SerialPortList::kMaxPorts; ++i) {
        listed << port("/dev/ttyS", "");
        listed.last().name += QString::number(i);
    }
    // These ports have no manufacturer; without showing all, nothing would be offered and the cut
    // would go untested.
    const QList<SerialPortInfo> offered = SerialPortList::offeredPorts(listed, true);
    ASSERT_EQ(offered.size(), SerialPortList::kMaxPorts);
    EXPECT_EQ(offered.last().name,
              QStringLiteral("/dev/ttyS%1").arg(SerialPortList::kMaxPorts - 1));
}

}  // namespace
}  // namespace tagbench
