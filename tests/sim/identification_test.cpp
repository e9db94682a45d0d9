// Identification answers of both protocol families, and a reader found streaming.

#include <QRegularExpression>

#include "sim_process.h"

using namespace tagbench::simtest;

namespace {

bool matches(const QByteArray& text, const char* pattern) {
    return QRegularExpression(QStringLiteral("^(?:%1)$").arg(QLatin1String(pattern)))
        .match(QString::fromLatin1(text))
        .hasMatch();
}

struct AtModel {
    const char* option;  // as typed on the command line
    const char* hardwareName;
};

class AtIdentification : public ::testing::TestWithParam<AtModel> {};

TEST_P(AtIdentification, ProbesFailAndAtiNamesTheHardware) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", GetParam().option}));
    for (const QByteArray probe : {"WAK 5E70", "WAK", "BRK 9977", "BRK"}) {
        EXPECT_EQ(s.client.command(probe), QList<QByteArray>{"ERROR"}) << probe.constData();
    }

    const QList<QByteArray> ati = s.client.command("ATI");
    ASSERT_EQ(ati.size(), 4);
    // The generic device splits at single blanks: name second, version last.
    EXPECT_TRUE(matches(ati[0], "\\+SW: \\S+ [0-9]{4}")) << ati[0].constData();
    EXPECT_EQ(ati[1].left(ati[1].lastIndexOf(' ')), QByteArray("+HW: ") + GetParam().hardwareName);
    EXPECT_TRUE(matches(ati[1], "\\+HW: \\S+ [0-9]{4}")) << ati[1].constData();
    EXPECT_TRUE(matches(ati[2], "\\+SERIAL: \\S+")) << ati[2].constData();
    EXPECT_EQ(ati[3], "OK");
}

INSTANTIATE_TEST_SUITE_P(Models, AtIdentification,
                         ::testing::Values(AtModel{"KESTREL_LR", "KESTREL_LR"},
                                           AtModel{"minnowg2-mini_v2", "MINNOWG2-MINI_V2"},
                                           AtModel{"VX_NFC", "VX_NFC"}));

TEST(AtIdentification, SerialNumberFollowsTheSeed) {
    const auto serialFor = [](const char* seed) {
        SimSession s;
        EXPECT_TRUE(s.open({"--seed", seed}));
        return dataOf(s.client.command("ATI"), "+SERIAL").value(0);
    };
    const QByteArray first = serialFor("7");
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(serialFor("7"), first);
    EXPECT_NE(serialFor("8"), first);
}

class AsciiIdentification : public ::testing::TestWithParam<const char*> {};

TEST_P(AsciiIdentification, AnswersVersionProbesAndIgnoresAti) {
    const QByteArray model = GetParam();
    SimSession s;
    ASSERT_TRUE(s.open({"--model", QString::fromLatin1(model)}));
    // Nothing answers ATI or the wake probe, so the first line is the firmware answer.
    s.client.send("ATI");
    s.client.send("WAK 5E70");
    s.client.send("RFW");
    const auto firmware = s.client.nextLine();
    ASSERT_TRUE(firmware);
    EXPECT_TRUE(matches(*firmware, "[A-Za-z0-9_-]+ [0-9]{4}")) << firmware->constData();

    s.client.send("RHW");
    const auto hardware = s.client.nextLine();
    ASSERT_TRUE(hardware);
    EXPECT_TRUE(matches(*hardware, model + " [0-9]{4}")) << hardware->constData();

    // REV: the hardware name, then hardware and firmware versions run together.
    s.client.send("REV");
    const auto revision = s.client.nextLine();
    ASSERT_TRUE(revision);
    EXPECT_EQ(*revision, model + ' ' + hardware->right(4) + firmware->right(4));
}

TEST_P(AsciiIdentification, ChecksTheFrameCrcWhenOneIsGiven) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", QString::fromLatin1(GetParam())}));
    // A frame with a wrong CRC goes unanswered, so the first line is the answer to RHW.
    s.client.send("RFW 0000");
    s.client.send("RHW");
    const auto line = s.client.nextLine();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->startsWith(GetParam())) << line->constData();
}

INSTANTIATE_TEST_SUITE_P(Models, AsciiIdentification,
                         ::testing::Values("KESTRELMX", "HERON_MX", "BENCHTAG_ISO"));

TEST(AsciiFrames, WellFormedCrcIsAccepted) {
    // "WAK 5E70" and "BRK 9977" are the frames the program sends; compute one ourselves for RFW
    // with the same CRC and check the reader answers it.
    const auto crc = [](const QByteArray& bytes) {
        quint16 value = 0xFFFF;
        for (const char c : bytes) {
            value ^= static_cast<quint8>(c);
            for (int i = 0; i < 8; ++i) {
                value = (value & 1) ? static_cast<quint16>((value >> 1) ^ 0x8408) : value >> 1;
            }
        }
        return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
    };
    ASSERT_EQ(crc("WAK "), "5E70");
    ASSERT_EQ(crc("BRK "), "9977");
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "MINNOW15"}));
    s.client.send("RFW " + crc("RFW "));
    const auto line = s.client.nextLine();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->startsWith("MINNOW15")) << line->constData();
}

struct Streaming {
    const char* kind;
    const char* linePrefix;
    const char* stop;
};

class StreamingReader : public ::testing::TestWithParam<Streaming> {};

TEST_P(StreamingReader, StreamsFromConnectUntilStopped) {
    const Streaming& p = GetParam();
    SimSession s;
    ASSERT_TRUE(s.open({"--stream-on-connect", p.kind, "--rate", "2000"}));
    const QByteArray prefix = p.linePrefix;
    // Lines arrive without any command having been sent.
    const QList<QByteArray> first = s.client.until(
        [&](const QByteArray& line) { return line.startsWith(prefix) && !line.contains('<'); });
    ASSERT_FALSE(first.isEmpty());

    s.client.send(p.stop);
    s.client.until([](const QByteArray& line) { return line == "OK"; });
    // Whatever follows the stop's OK must be the next command's answer only.
    EXPECT_EQ(s.client.command("AT"), QList<QByteArray>{"OK"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamingReader,
                         ::testing::Values(Streaming{"CINV", "+CINV: ", "AT+BINV"},
                                           Streaming{"CMINV", "+CMINV: ", "AT+BINV"},
                                           Streaming{"CINVR", "+CINVR: ", "AT+BINVR"}));

}  // namespace
