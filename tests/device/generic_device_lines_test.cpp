// The raw line stream of a generic device: how received chunks become lines, and when lines
// flow at all.
#include <gtest/gtest.h>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "device/generic_device.h"
#include "support/fake_transport.h"

namespace tagbench {
namespace {

using test::FakeTransport;

// The chunks are fed one by one, in order; the lines are what the listener must have received
// after the last of them, without their terminators.
struct SplitCase {
    const char* name;
    QList<QByteArray> chunks;
    QStringList lines;
};

// GoogleTest finds this function through the namespace of SplitCase, so the two must stay
// together; otherwise a failure would print the raw bytes of the case.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class GenericDeviceLines : public testing::TestWithParam<SplitCase> {};

// No event loop runs between the last chunk and the comparison, so a finished line has to reach
// the listener while inject is still running.
TEST_P(GenericDeviceLines, ChunksBecomeLines) {
    FakeTransport transport;
    device::GenericDevice device(&transport);
    QStringList received;
    ASSERT_TRUE(
        QCoro::waitFor(device.connect({}, [&received](const QString& line) { received << line; })));
    for (const QByteArray& chunk : GetParam().chunks) {
        transport.inject(chunk);
    }
    EXPECT_EQ(received, GetParam().lines);
}

// Exactly as long as a line may be. One more byte before the terminator makes it too long, which
// is how the last two cases below sit on either side of the limit.
const QByteArray kMaxLine(device::LineSplitter::defaultMaxLineLength, 'x');

// CR, LF and CR LF each end one line, and the pair counts once even when split over chunks. In
// "A\n\rB\r" the LF ends A, the CR then ends an empty line and the last CR ends B. The case names
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Splitting, GenericDeviceLines,
    testing::Values(SplitCase{"CrLfSplitAcrossChunks", {"OK\r", "\nOK\r\n"}, {"OK", "OK"}},
                    // An empty read between the two bytes of one line end changes nothing.
                    SplitCase{"EmptyChunkInsideCrLf", {"A\r", "", "\nB\n"}, {"A", "B"}},
                    SplitCase{"TwoCrGiveAnEmptyLine", {"A\r\rB\n"}, {"A", "", "B"}},
                    SplitCase{"LfCrIsTwoTerminators", {"A\n\rB\r"}, {"A", "", "B"}},
                    SplitCase{"PartialLineIsHeld", {"+SW: A", "B 01", "02\r"}, {"+SW: AB 0102"}},
                    SplitCase{"NoTerminatorNoLine", {"RFW 0102"}, {}},
                    SplitCase{"BytesMapToLatin1",
                              {QByteArray("\x00\xB0\x7F\xFF\r", 5)},
                              {QString(QChar(0)) + QChar(0xB0) + QChar(0x7F) + QChar(0xFF)}},
                    SplitCase{
                        "LongestLineIsKept", {kMaxLine, "\r"}, {QString::fromLatin1(kMaxLine)}},
                    // A line that never ends is dropped whole, including the rest that arrives
                    // before its terminator; the next line comes through.
                    SplitCase{"OverlongLineIsDropped", {kMaxLine, "x", "yyy\r", "OK\r"}, {"OK"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// The line before the disconnect shows that the stream was live, so the absence of the second line
// is due to the disconnect.
TEST(GenericDeviceStream, NoLinesAfterDisconnect) {
    FakeTransport transport;
    device::GenericDevice device(&transport);
    QStringList received;
    ASSERT_TRUE(
        QCoro::waitFor(device.connect({}, [&received](const QString& line) { received << line; })));
    transport.inject("A\r");
    QCoro::waitFor(device.disconnect());
    transport.inject("B\r");

    EXPECT_EQ(received, QStringList{"A"});
    EXPECT_EQ(transport.disconnectCalls(), 1);
    EXPECT_FALSE(transport.isConnected());
}

TEST(GenericDeviceStream, FailedOpenReportsOnceAndListensToNothing) {
    FakeTransport transport;
    // Has to come before connect, which is where the result is used.
    transport.setConnectResult(false);
    device::GenericDevice device(&transport);
    int errors = 0;
    QStringList received;
    EXPECT_FALSE(QCoro::waitFor(device.connect([&errors](const device::CommError&) { ++errors; },
                                               [&received](const QString& l) { received << l; })));
    transport.inject("A\r");

    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(received.isEmpty());
    // A device whose open failed refuses to send and says so by its result, not through the error
    // handler counted above.
    EXPECT_FALSE(device.sendRawCmd("ATI\r"));
}

// The initialiser goes by position: firmware name and version, hardware name and version, serial
// number. Reordering the fields would change both what is set here and the printed order.
TEST(DeviceInfoText, AbsentFieldsAreNullInFieldOrder) {
    const device::DeviceInfo info{QStringLiteral("FW"), QStringLiteral("0102"), std::nullopt,
                                  QStringLiteral(""), std::nullopt};
    EXPECT_EQ(info.toString(), QStringLiteral("{firmwareName: FW, firmwareVersion: 0102, "
                                              "hardwareName: null, hardwareVersion: , "
                                              "serialNumber: null}"));
}

}  // namespace
}  // namespace tagbench
