// The fault options: each does what it says and nothing else breaks.

#include <QRandomGenerator>

#include "sim_process.h"

using namespace tagbench::simtest;

namespace {

// The checks bound the time from below only, so a slow machine cannot fail them, but an answer
// that comes early does.
TEST(Faults, DelayAnswersLate) {
    SimSession s;
    ASSERT_TRUE(s.open({"--delay", "150"}));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(s.client.command("AT"), QList<QByteArray>{"OK"});
    EXPECT_GE(clock.elapsed(), 150);
    // Commands queue behind each other: two at once take two delays.
    clock.restart();
    // Both commands go out before either answer is read. The second answer is due after 150 + 150
    // = 300 ms, while delays running side by side would bring both after about 150.
    s.client.send("AT");
    s.client.send("AT+PWR?");
    EXPECT_EQ(s.client.untilFinal(), QList<QByteArray>{"OK"});
    EXPECT_EQ(s.client.untilFinal().last(), "OK");
    EXPECT_GE(clock.elapsed(), 300);
}

TEST(Faults, SilentReaderNeverAnswersButHeartbeatsGoOn) {
    SimSession s;
    ASSERT_TRUE(s.open({"--silent", "--heartbeat", "40"}));
    s.client.send("ATI");
    s.client.send("AT+INV");
    // The heartbeats serve as the clock: after three of them, nothing else has arrived.
    int beats = 0;
    // Adding the comparison counts 1 for a heartbeat and 0 for another line. A stray answer to ATI
    // or AT+INV therefore does not end the wait, but stays in the list and breaks the exact
    // comparison below.
    const QList<QByteArray> lines = s.client.until([&](const QByteArray& line) {
        beats += line == "+HBT";
        return beats == 3;
    });
    EXPECT_EQ(lines, (QList<QByteArray>{"+HBT", "+HBT", "+HBT"}));
}

// One case: the text given to --fail, a command sent to that reader, and whether this command must
// answer ERROR.
struct Failure {
    const char* option;
    const char* command;
    bool fails;
};

class FailOption : public ::testing::TestWithParam<Failure> {};

TEST_P(FailOption, AnswersErrorToThatCommandOnly) {
    SimSession s;
    ASSERT_TRUE(s.open({"--fail", GetParam().option}));
    const QList<QByteArray> answer = s.client.command(GetParam().command);
    if (GetParam().fails) {
        EXPECT_EQ(answer, QList<QByteArray>{"ERROR"});
    } else {
        EXPECT_EQ(answer.last(), "OK");
    }
}

// The pairs pin how far an option reaches. AT+PWR covers both the query and the setting, AT+PWR?
// just the query. AT+INV must not reach AT+INVS? or AT+INVR=0, so matching by leading text alone
// would fail here.
INSTANTIATE_TEST_SUITE_P(
    Commands, FailOption,
    ::testing::Values(Failure{"AT+PWR", "AT+PWR?", true}, Failure{"AT+PWR", "AT+PWR=5", true},
                      Failure{"AT+PWR?", "AT+PWR?", true}, Failure{"AT+PWR?", "AT+PWR=5", false},
                      Failure{"AT+INV", "AT+INV", true}, Failure{"AT+INV", "AT+INVS?", false},
                      Failure{"AT+INV", "AT+INVR=0", false}, Failure{"ATI", "ATI", true},
                      Failure{"AT+PWR", "AT+REG?", false}));

TEST(Faults, ForcedFailureChangesNoSetting) {
    SimSession s;
    // The option ends in '=', which leaves the query AT+ANT? working to show that the antenna is
    // still 1 and not the refused 2.
    ASSERT_TRUE(s.open({"--fail", "AT+ANT="}));
    EXPECT_EQ(s.client.command("AT+ANT=2"), QList<QByteArray>{"ERROR"});
    EXPECT_EQ(s.client.command("AT+ANT?").value(0), "+ANT: 1");
}

// Markup goes into the texts a reader words freely, never into the names, numbers and EPCs a
// client parses.
TEST(Faults, MarkupFillsTheFreeTextsAndLeavesTheRestAlone) {
    SimSession s;
    ASSERT_TRUE(s.open({"--markup", "--fail", "AT+PWR="}));
    const QList<QByteArray> ati = s.client.command("ATI");
    ASSERT_EQ(ati.size(), 4);
    EXPECT_EQ(ati[0], "+SW: <b>KESTREL_LR_FW</b> <i>fw</i>0312");
    EXPECT_EQ(ati[1], "+HW: KESTREL_LR <u>hw</u>0201");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\+SERIAL: <b>SIM[0-9]{8}</b>$"))
                    .match(QString::fromLatin1(ati[2]))
                    .hasMatch())
        << ati[2].constData();

    EXPECT_EQ(s.client.command("AT+PWR=5"),
              (QList<QByteArray>{"+PWR: <b>Refused</b> by the <i>reader</i>", "ERROR"}));
    // A command that is not forced to fail answers as ever.
    EXPECT_EQ(s.client.command("AT+PWR?"), (QList<QByteArray>{"+PWR: 30,30,30,30", "OK"}));
    const QList<QByteArray> epcs = dataOf(s.client.command("AT+INV"), "+INV");
    ASSERT_FALSE(epcs.isEmpty());
    for (const QByteArray& epc : epcs) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]+$"))
                        .match(QString::fromLatin1(epc))
                        .hasMatch())
            << epc.constData();
    }
}

TEST(Faults, DropAfterClosesOnceTheLastAnswerIsOut) {
    SimSession s;
    ASSERT_TRUE(s.open({"--drop-after", "2"}));
    // Three commands against a limit of 2: the first two must be answered in full, and neither a
    // line nor a leftover byte may arrive for the third.
    s.client.send("AT");
    s.client.send("ATI");
    s.client.send("AT");
    EXPECT_EQ(s.client.untilFinal(), QList<QByteArray>{"OK"});
    EXPECT_EQ(s.client.untilFinal().last(), "OK");
    // No third answer: the connection ends.
    EXPECT_FALSE(s.client.nextLine());
    EXPECT_EQ(s.client.socket().state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(s.client.pending().isEmpty());
    // The reader itself lives on for the next client.
    LineClient next;
    ASSERT_TRUE(next.connectTo(s.sim.port()));
    EXPECT_EQ(next.command("AT"), QList<QByteArray>{"OK"});
}

bool isGarbage(const QByteArray& line) {
    // The cast matters where char is signed: bytes above 0x7F are negative there and would never
    // compare greater.
    return line.startsWith('#') &&
           std::any_of(line.begin(), line.end(), [](char c) { return quint8(c) > 0x7F; });
}

TEST(Faults, GarbageLinesInterleaveWithIntactAnswers) {
    SimSession plain;
    ASSERT_TRUE(plain.open({"--tags", "3"}));
    SimSession noisy;
    ASSERT_TRUE(noisy.open({"--tags", "3", "--garbage"}));
    int garbage = 0;
    // Both sessions get the same commands in the same order, because AT+INVS changes a setting
    // that stays in force for the commands after it. The noisy answer without its garbage must
    // equal the plain one.
    for (const QByteArray command : {"ATI", "AT+INVS=0,0,1,0", "AT+INV", "AT+MINV", "AT+Q?"}) {
        QList<QByteArray> clean;
        for (const QByteArray& line : noisy.client.command(command)) {
            if (isGarbage(line)) {
                ++garbage;
                EXPECT_FALSE(line.contains('\r') || line.contains('\n'));
            } else {
                clean.append(line);
            }
        }
        EXPECT_EQ(clean, plain.client.command(command)) << command.constData();
    }
    EXPECT_GE(garbage, 5);
}

TEST(Faults, HostileCountsReportThatManyAntennasPortsAndPins) {
    SimSession s;
    ASSERT_TRUE(s.open({"--model", "KESTREL_LR", "--hostile-counts", "7"}));
    EXPECT_EQ(s.client.command("AT+PWR?"), (QList<QByteArray>{"+PWR: 30,30,30,30,30,30,30", "OK"}));
    EXPECT_EQ(s.client.command("AT+EMX?"), (QList<QByteArray>{"+EMX: 0,0,0,0,0,0,0", "OK"}));
    for (const QByteArray command : {"AT+OUT?", "AT+IN?"}) {
        const QList<QByteArray> answer = s.client.command(command);
        ASSERT_EQ(answer.size(), 8) << command.constData();
        EXPECT_TRUE(answer[6].startsWith(command.mid(2, command.size() - 3) + ": 7,"));
    }
}

TEST(Faults, BadValuesPrecedeTagLinesAndAnswersWithABadTwin) {
    SimSession plain;
    ASSERT_TRUE(plain.open({"--tags", "3"}));
    SimSession bad;
    ASSERT_TRUE(bad.open({"--tags", "3", "--bad-values"}));
    for (const QByteArray command : {"AT+INV", "AT+MINV", "AT+INVR=100", "AT+Q?", "AT+ANT?"}) {
        const QList<QByteArray> clean = plain.client.command(command);
        const QList<QByteArray> twinned = bad.client.command(command);
        QList<QByteArray> expected;
        for (const QByteArray& line : clean) {
            const qsizetype colon = line.indexOf(": ");
            if (colon > 0 && !line.contains('<')) {
                const QByteArray prefix = line.left(colon + 2);
                const QByteArray twin = prefix == "+Q: "     ? prefix + "2147483647,0,15"
                                        : prefix == "+ANT: " ? prefix + "15000"
                                                             : prefix + '=' + line.mid(colon + 2);
                expected.append(twin);
            }
            expected.append(line);
        }
        EXPECT_EQ(twinned, expected) << command.constData();
        EXPECT_GT(twinned.size(), clean.size()) << command.constData();
    }
}

TEST(Faults, SplitDeliversOneByteAtATime) {
    SimSession s;
    ASSERT_TRUE(s.open({"--split"}));
    QElapsedTimer clock;
    clock.start();
    const QList<QByteArray> answer = s.client.command("ATI");
    ASSERT_EQ(answer.size(), 4);
    qsizetype bytes = 0;
    for (const QByteArray& line : answer) {
        // The 2 stands for the line ending, which is missing from the returned line but takes its
        // time on the wire too.
        bytes += line.size() + 2;
    }
    // One byte per millisecond at most; a reader that keeps up sees many small chunks.
    EXPECT_GE(clock.elapsed(), bytes - 5);
    EXPECT_GT(s.client.chunks(), 5);
}

// A reader that never ends a round: three rounds' worth of tag lines, none of them a round end;
// the stop works as usual.
TEST(Faults, EndlessRoundSendsTagLinesWithoutARoundEnd) {
    SimSession s;
    ASSERT_TRUE(s.open({"--tags", "3", "--rate", "2000", "--endless-round"}));
    ASSERT_EQ(s.client.command("AT+CINV"), QList<QByteArray>{"OK"});
    int seen = 0;
    const QList<QByteArray> lines =
        s.client.until([&seen](const QByteArray&) { return ++seen == 9; });
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(line.startsWith("+CINV: 3034")) << line.constData();
    }
    s.client.send("AT+BINV");
    const QList<QByteArray> untilStopped = s.client.untilFinal();
    ASSERT_FALSE(untilStopped.isEmpty());
    EXPECT_EQ(untilStopped.last(), "OK");
    EXPECT_EQ(s.client.command("AT"), QList<QByteArray>{"OK"});
}

// An answer that never ends: the tag lines of AT+INV over and over, never OK; other commands
// are answered meanwhile and AT+BINV ends the stream.
TEST(Faults, EndlessAnswerRepeatsItsTagLinesWithoutAFinalLine) {
    SimSession s;
    ASSERT_TRUE(s.open({"--tags", "1", "--rate", "2000", "--endless-answer"}));
    s.client.send("AT+INV");
    int seen = 0;
    const QList<QByteArray> lines =
        s.client.until([&seen](const QByteArray&) { return ++seen == 6; });
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("+INV: 3034")) << lines[0].constData();
    EXPECT_EQ(lines, QList<QByteArray>(6, lines[0]));
    s.client.send("AT+BINV");
    const QList<QByteArray> untilStopped = s.client.untilFinal();
    ASSERT_FALSE(untilStopped.isEmpty());
    EXPECT_EQ(untilStopped.last(), "OK");
    EXPECT_EQ(s.client.command("AT"), QList<QByteArray>{"OK"});
}

TEST(Faults, HeartbeatLinesOfEachFamily) {
    for (const auto& [model, line] :
         {std::pair{"KESTREL_LR", QByteArray("+HBT")}, std::pair{"KESTRELMX", QByteArray("HBT")}}) {
        SimSession s;
        ASSERT_TRUE(s.open({"--model", model, "--heartbeat", "20"}));
        EXPECT_EQ(s.client.nextLine(), line) << model;
        EXPECT_EQ(s.client.nextLine(), line) << model;
    }
}

TEST(Faults, BootLoaderAnswersWithBinaryBytesOnly) {
    SimSession s;
    ASSERT_TRUE(s.open({"--bootloader"}));
    s.client.send("WAK 5E70");
    ASSERT_TRUE(s.client.fill(kWaitMs));
    // Perhaps only part of the reply has arrived by now, so the checks below are ones that hold
    // for any non-empty beginning of it.
    const QByteArray bytes = s.client.pending();
    ASSERT_FALSE(bytes.isEmpty());
    // The first byte lies above 'z', where the identification recognises a boot loader.
    EXPECT_GT(quint8(bytes[0]), quint8('z'));
    for (const char c : bytes) {
        EXPECT_GE(quint8(c), 0x80);
    }
}

TEST(Faults, BadBytesFromTheClientAreSurvived) {
    SimSession s;
    ASSERT_TRUE(s.open());
    QRandomGenerator random(3);
    QByteArray junk;
    for (int i = 0; i < 20000; ++i) {
        junk.append(static_cast<char>(random.bounded(256)));
    }
    junk.append(QByteArray(10000, 'A'));  // a line far longer than any command
    s.client.socket().write(junk);
    // The empty command ends the long run of A's, so that AT+PWR? starts on a line of its own.
    s.client.send("");
    s.client.send("AT+PWR?");
    // Junk gets ERROR; the real command behind it still gets its answer.
    const QList<QByteArray> lines =
        s.client.until([](const QByteArray& line) { return line.startsWith("+PWR: "); });
    EXPECT_EQ(lines.last(), "+PWR: 30,30,30,30");
    EXPECT_EQ(s.client.nextLine(), "OK");
}

}  // namespace
