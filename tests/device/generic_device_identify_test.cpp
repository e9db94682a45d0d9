// The identification dialogue against a scripted device. The waits are the real ones, so each
// scenario below runs one dialogue (0.5 to 2.2 seconds); the cases are grouped to keep it few.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include <qcoro/qcorotask.h>

#include "device/generic_device.h"
#include "support/fake_transport.h"

namespace tagbench {
namespace {

using test::FakeTransport;

// A device that answers probes from a script, a moment after each write, like a real one.
class ScriptedDevice {
public:
    ScriptedDevice() {
        QObject::connect(&transport, &FakeTransport::written, &transport,
                         [this](const QByteArray& written) {
                             const auto reply = replies.constFind(written);
                             if (reply == replies.constEnd()) {
                                 return;
                             }
                             QTimer::singleShot(1, &transport, [this, bytes = *reply] {
                                 transport.injectSplit(bytes, chunkSize);
                             });
                         });
    }

    QList<QByteArray> writesOtherThan(const QList<QByteArray>& probes) const {
        QList<QByteArray> others;
        for (const QByteArray& w : transport.writes()) {
            if (!probes.contains(w)) {
                others << w;
            }
        }
        return others;
    }

    FakeTransport transport;
    QHash<QByteArray, QByteArray> replies;
    int chunkSize = 1 << 20;
};

const QList<QByteArray> kAllProbes = {"WAK 5E70\r", "WAK\r", "BRK 9977\r", "BRK\r",
                                      "ATI\r",      "RFW\r", "RHW\r",      "REV\r"};

quint16 crcMcrf4xx(QByteArrayView data) {
    quint16 crc = 0xFFFF;
    for (char c : data) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0x8408) : crc >> 1;
        }
    }
    return crc;
}

// "XYZ 1A2B": the four hex digits must be the CRC of the command and one blank.
bool frameCrcMatches(const QByteArray& frame) {
    const QByteArray text = frame.trimmed();
    if (text.size() != 8 || text.at(3) != ' ') {
        return false;
    }
    return QByteArray::number(crcMcrf4xx(text.left(4)), 16).rightJustified(4, '0').toUpper() ==
           text.mid(4);
}

TEST(FrameCrc, ChecksumMatchesItsCatalogueValue) {
    EXPECT_EQ(crcMcrf4xx("123456789"), 0x6F91);
}

TEST(FrameCrc, EveryFixedFrameCarriesTheCrcOfItsCommand) {
    for (const char* frame : {"WAK 5E70", "BRK 9977", "CCE C095", "COF 4F5E", "DNS A98A"}) {
        EXPECT_TRUE(frameCrcMatches(frame)) << frame;
    }
    EXPECT_FALSE(frameCrcMatches("WAK 5E71"));
}

TEST(GenericDeviceIdentify, AtReaderAnswersErrorThenAti) {
    ScriptedDevice device;
    device.replies["WAK 5E70\r"] = "ERROR\r\n";
    // Split into tiny chunks: a name line held without its terminator must not be taken early.
    device.replies["ATI\r"] =
        "+SW: TAGFW 0102\r\n+HW: KESTREL_LR 0305\r\n+SERIAL: 00123 x\r\nOK\r\n";
    device.chunkSize = 3;
    device::GenericDevice generic(&device.transport);
    ASSERT_TRUE(QCoro::waitFor(generic.connect({}, [](const QString&) {})));

    testing::internal::CaptureStdout();
    const bool identified = QCoro::waitFor(generic.identify());
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(identified);
    EXPECT_EQ(device.transport.writes(), (QList<QByteArray>{"WAK 5E70\r", "ATI\r"}));
    const device::DeviceInfo info = generic.deviceInfo();
    EXPECT_EQ(info.firmwareName, QStringLiteral("TAGFW"));
    EXPECT_EQ(info.firmwareVersion, QStringLiteral("0102"));
    EXPECT_EQ(info.hardwareName, QStringLiteral("KESTREL_LR"));
    EXPECT_EQ(info.hardwareVersion, QStringLiteral("0305"));
    EXPECT_EQ(info.serialNumber, QStringLiteral("00123"));
    EXPECT_NE(console.find("Trying to guess DUT type...\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Got ATI FW: +SW: TAGFW 0102\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Got ATI HW: +HW: KESTREL_LR 0305\n"), std::string::npos) << console;
}

TEST(GenericDeviceIdentify, AsciiReaderAnswersRfwAndRhwWithVersionLines) {
    ScriptedDevice device;
    // Two blanks give an empty middle part: the name is the first part, the version the last.
    // The three-letter line and the blank line that follow must not replace the name.
    device.replies["RFW\r"] = "MINNOW15  0207\r\nABC\r\n    \r\n";
    device.replies["RHW\r"] = "HERON_MX x 0110\r\n";
    device::GenericDevice generic(&device.transport);
    ASSERT_TRUE(QCoro::waitFor(generic.connect({}, [](const QString&) {})));

    EXPECT_TRUE(QCoro::waitFor(generic.identify()));

    EXPECT_EQ(device.transport.writes(), kAllProbes.mid(0, 7)) << "REV is not needed";
    const device::DeviceInfo info = generic.deviceInfo();
    EXPECT_EQ(info.firmwareName, QStringLiteral("MINNOW15"));
    EXPECT_EQ(info.firmwareVersion, QStringLiteral("0207"));
    EXPECT_EQ(info.hardwareName, QStringLiteral("HERON_MX"));
    EXPECT_EQ(info.hardwareVersion, QStringLiteral("0110"));
    EXPECT_EQ(info.serialNumber, std::nullopt);
    for (const QByteArray& w : device.transport.writes()) {
        if (w.size() == 9) {
            EXPECT_TRUE(frameCrcMatches(w)) << w.constData();
        }
    }
}

// Unsolicited lines that arrive before identification (held, since no raw listener was given)
// are answered during it: running inventories are stopped, status frames acknowledged.
TEST(GenericDeviceIdentify, HeldUnsolicitedLinesAreAnsweredAndRevCarriesBothVersions) {
    struct Case {
        const char* line;
        const char* reply;
    };
    const Case answered[] = {
        {"+CINV: 3000E2801160", "AT+BINV\r"},
        {"+CINVR: 1,2", "AT+BINVR\r"},
        {"+CMINV: 2,3000E280", "AT+BINV\r"},
        {"CCE C095", "COF 4F5E\r"},
        {"DNS", nullptr},
        {"DNS A98A", "COF 4F5E\r"},
    };
    // Status lines that look like version lines; they arrive right after the answer to REV, so
    // taking any of them for one would overwrite the names.
    const char* ignored[] = {"BCN 1234", "IVF 0001", "  UPA 9999  ", "UCO 0000",
                             "NCM 0000", "HBT 0000", "DNS 0042"};

    ScriptedDevice device;
    QByteArray revAnswer = "BENCHTAG_ISO 01020304\r\n";
    for (const char* line : ignored) {
        revAnswer += QByteArray(line) + "\r\n";
    }
    device.replies["REV\r"] = revAnswer;
    device::GenericDevice generic(&device.transport);
    ASSERT_TRUE(QCoro::waitFor(generic.connect()));
    QByteArray unsolicited;
    QList<QByteArray> expectedReplies;
    for (const Case& c : answered) {
        unsolicited += QByteArray(c.line) + "\r\n";
        if (c.reply) {
            expectedReplies << c.reply;
        }
    }
    device.transport.inject(unsolicited);

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(QCoro::waitFor(generic.identify()));
    const qint64 elapsedMs = clock.elapsed();

    EXPECT_EQ(device.writesOtherThan(kAllProbes), expectedReplies);
    EXPECT_EQ(device.writesOtherThan(expectedReplies), kAllProbes);
    // Four short and four long waits; timers may fire a little early.
    EXPECT_GE(elapsedMs, 2000);
    const device::DeviceInfo info = generic.deviceInfo();
    EXPECT_EQ(info.firmwareName, QStringLiteral("BENCHTAG_ISO"));
    EXPECT_EQ(info.hardwareName, QStringLiteral("BENCHTAG_ISO"));
    EXPECT_EQ(info.hardwareVersion, QStringLiteral("0102"));
    EXPECT_EQ(info.firmwareVersion, QStringLiteral("0304"));
}

// A reader that streams an inventory throughout identification is told to stop once for each
// kind of line, not once per line; the next identification may tell it again. Its answer to ATI
// still identifies it.
TEST(GenericDeviceIdentify, AStreamingReaderIsToldToStopOncePerIdentification) {
    ScriptedDevice device;
    QByteArray stream;
    for (int i = 0; i < 200; ++i) {
        stream += "+CINV: 3000E28011" + QByteArray::number(i) + "\r\n+CMINV: 3000E280\r\n" +
                  "+CINVR: 3000E280,1\r\nCCE C095\r\nDNS A98A\r\n";
    }
    device.replies["WAK 5E70\r"] = stream + "ERROR\r\n";
    device.replies["ATI\r"] = stream + "+SW: TAGFW 0102\r\n+HW: KESTREL_LR 0305\r\n" + stream;
    device::GenericDevice generic(&device.transport);
    // Waits long enough for the lines each probe brings to be taken in before the next probe,
    // also on a loaded machine.
    generic.setPace({50, 200, 0, 0});
    ASSERT_TRUE(QCoro::waitFor(generic.connect({}, [](const QString&) {})));
    const QList<QByteArray> stops = {"AT+BINV\r", "AT+BINV\r", "AT+BINVR\r", "COF 4F5E\r",
                                     "COF 4F5E\r"};
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        device.transport.clearWrites();
        testing::internal::CaptureStdout();
        const bool identified = QCoro::waitFor(generic.identify());
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(identified);
        QList<QByteArray> others = device.writesOtherThan(kAllProbes);
        std::sort(others.begin(), others.end());
        EXPECT_EQ(others, stops);
    }
}

TEST(GenericDeviceIdentify, ALinkClosedMeanwhileGetsNoFurtherProbes) {
    // A silent device, whose link is closed while the first probe waits: without the closed
    // link the dialogue would go through all eight probes (2.2 seconds).
    ScriptedDevice device;
    device::GenericDevice generic(&device.transport);
    ASSERT_TRUE(QCoro::waitFor(generic.connect({}, [](const QString&) {})));
    QObject::connect(&device.transport, &FakeTransport::written, &device.transport, [&] {
        QTimer::singleShot(0, &device.transport,
                           [&] { QCoro::waitFor(device.transport.disconnect()); });
    });
    testing::internal::CaptureStdout();
    const bool identified = QCoro::waitFor(generic.identify());
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(identified);
    EXPECT_EQ(device.transport.writes(), QList<QByteArray>{"WAK 5E70\r"});
    EXPECT_EQ(device.transport.writeCalls(), 1);
}

TEST(GenericDeviceIdentify, BootLoaderIsReportedOnceAndSkipsProbesNextTime) {
    ScriptedDevice device;
    for (const QByteArray probe : {"WAK 5E70\r", "WAK\r", "BRK 9977\r", "BRK\r"}) {
        device.replies[probe] = QByteArray("\xFF\x7F\x01\r\n", 5);
    }
    // The firmware answers but the hardware does not: not identified.
    device.replies["RFW\r"] = "FWNAME 0102\r\n";
    device::GenericDevice generic(&device.transport);
    ASSERT_TRUE(QCoro::waitFor(generic.connect({}, [](const QString&) {})));

    testing::internal::CaptureStdout();
    const bool identified = QCoro::waitFor(generic.identify());
    const QString console = QString::fromStdString(testing::internal::GetCapturedStdout());

    EXPECT_FALSE(identified);
    EXPECT_EQ(console.count(QStringLiteral("got binary answer - device probably in BL\n")), 1)
        << console.toStdString();
    EXPECT_EQ(generic.deviceInfo().firmwareName, QStringLiteral("FWNAME"));
    EXPECT_EQ(generic.deviceInfo().hardwareVersion, std::nullopt);
    // Probes under way are not stopped by the boot loader.
    EXPECT_EQ(device.transport.writes(), kAllProbes.mid(0, 7));

    device.transport.clearWrites();
    EXPECT_FALSE(QCoro::waitFor(generic.identify()));
    EXPECT_TRUE(device.transport.writes().isEmpty());
}

}  // namespace
}  // namespace tagbench
