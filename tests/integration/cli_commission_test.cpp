// Commissioning end to end: tagbench-cli against the simulator presenting tags one at a time,
// the journal, resuming, EPCs of another length, and a series killed at random moments.

#include <gtest/gtest.h>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

#include "integration/cli_process.h"
#include "rfid/epc_encoder.h"
#include "sim/sim_process.h"

namespace tagbench {
namespace {

using clitest::CliRunner;
using clitest::text;

const QString kTemplate = QStringLiteral("urn:epc:id:sgtin:0614141.812345.*");

QString epcOf(const QString& serial, const QString& scheme = {}) {
    return rfid::encodeEpcText(QString(kTemplate).replace(u'*', serial), {scheme, 0, {}}).hex;
}

// The simulator's log of accepted EPC writes: each tag's EPC after its last write, by TID.
QHash<QString, QString> finalEpcs(const QString& log) {
    QFile file(log);
    QHash<QString, QString> byTid;
    if (!file.open(QIODevice::ReadOnly)) {
        return byTid;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() == 2) {
            byTid.insert(QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1]));
        }
    }
    return byTid;
}

QStringList journalResults(const QString& journal) {
    QFile file(journal);
    QStringList results;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n').mid(1)) {
            const QList<QByteArray> fields = line.split(',');
            if (fields.size() == 8) {
                results << QString::fromLatin1(fields[1] + ' ' + fields[6]);
            }
        }
    }
    return results;
}

class CliCommissionTest : public ::testing::Test {
protected:
    bool startSim(const QStringList& arguments) {
        return sim.start(QStringList{"--model", "VXG2", "--write-log", writeLog()} + arguments);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(sim.port()); }
    QString journal() const { return dir.filePath(QStringLiteral("journal.csv")); }
    QString writeLog() const { return dir.filePath(QStringLiteral("writes.log")); }

    QStringList commission(const QStringList& extra) const {
        return QStringList{"--tcp",   address(),   "commission", "--template",
                           kTemplate, "--journal", journal()} +
               extra;
    }

    QTemporaryDir dir;
    simtest::SimProcess sim;
    CliRunner cli;
};

TEST_F(CliCommissionTest, WritesOneSerialPerSingleTagAndWaitsOutEmptyAndCrowdedFields) {
    ASSERT_TRUE(startSim({"--tags", "8", "--field-plan", "1,0,2,1,1", "--field-period", "2"}));
    const auto result = cli.run(commission({"--serials", "7-9", "--filter", "1"}));
    ASSERT_EQ(result.status, 0) << result.describe();
    const auto lines = result.json();
    ASSERT_EQ(lines.size(), 3u) << result.describe();
    for (int i = 0; i < 3; ++i) {
        const nlohmann::json& line = lines[static_cast<std::size_t>(i)];
        const QString serial = QString::number(7 + i);
        EXPECT_EQ(text(line["serial"]), serial);
        EXPECT_EQ(text(line["result"]), QStringLiteral("written"));
        EXPECT_TRUE(line["error"].is_null());
        const rfid::EncodedEpc expected = rfid::encodeEpcText(
            QString(kTemplate).replace(u'*', serial), {QString(), 1, std::nullopt});
        EXPECT_EQ(text(line["epc"]), expected.hex);
        EXPECT_EQ(text(line["uri"]), expected.uri);
        EXPECT_FALSE(text(line["oldEpc"]).isEmpty());
    }
    // The two tags that were in the field together got nothing: tags 0, 3 and 4 were written.
    EXPECT_EQ(finalEpcs(writeLog()).size(), 3);
    const QStringList errors = result.errLines();
    EXPECT_TRUE(errors.contains(QStringLiteral("Place the next tag"))) << result.describe();
    EXPECT_TRUE(errors.contains(QStringLiteral("2 tags in the field: present one tag at a time")))
        << result.describe();
    EXPECT_EQ(journalResults(journal()), (QStringList{"7 writing", "7 written", "8 writing",
                                                      "8 written", "9 writing", "9 written"}));
}

TEST_F(CliCommissionTest, ResumesAfterTheJournalsLastSerialAndEndsWhenNoTagComes) {
    ASSERT_TRUE(startSim({"--tags", "6", "--field-plan", "1,1,1,1", "--field-period", "2"}));
    const auto first = cli.run(commission({"--serials", "1-2"}));
    ASSERT_EQ(first.status, 0) << first.describe();

    // Three more serials, two tags left: the third waits in vain.
    const auto second = cli.run(commission({"--serials", "1-5", "--wait", "1"}));
    EXPECT_EQ(second.status, 1) << second.describe();
    const auto lines = second.json();
    ASSERT_EQ(lines.size(), 5u) << second.describe();
    const QStringList expected{"skipped", "skipped", "written", "written", "failed"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(text(lines[i]["result"]), expected[static_cast<qsizetype>(i)]) << i;
    }
    EXPECT_TRUE(text(lines[4]["error"]).startsWith(QStringLiteral("No single new tag within 1 s")));
    // The waiting serial never reached a tag, so the journal does not hold it.
    EXPECT_FALSE(journalResults(journal()).join(u' ').contains(QStringLiteral("5 ")));
    EXPECT_EQ(finalEpcs(writeLog()).size(), 4);
}

TEST_F(CliCommissionTest, LongerEpcsSetThePcLengthAndRefuseTagsWithoutRoom) {
    ASSERT_TRUE(startSim(
        {"--tags", "4", "--field-plan", "1,1", "--field-period", "2", "--epc-memory", "256,96"}));
    const auto result = cli.run(commission({"--serials", "1-2", "--scheme", "sgtin-198"}));
    EXPECT_EQ(result.status, 1) << result.describe();
    const auto lines = result.json();
    ASSERT_EQ(lines.size(), 2u) << result.describe();
    EXPECT_EQ(text(lines[0]["result"]), QStringLiteral("written"));
    // Read back under the 208-bit EPC: the length bits changed with it.
    EXPECT_EQ(text(lines[0]["epc"]), epcOf(QStringLiteral("1"), QStringLiteral("sgtin-198")));
    EXPECT_EQ(text(lines[0]["epc"]).size(), 52);
    EXPECT_EQ(text(lines[1]["result"]), QStringLiteral("failed"));
    EXPECT_EQ(text(lines[1]["error"]), QStringLiteral("MEM_OVERRUN"));
    const QHash<QString, QString> written = finalEpcs(writeLog());
    EXPECT_EQ(written.size(), 1);
    EXPECT_EQ(written.values().value(0), text(lines[0]["epc"]));
}

TEST_F(CliCommissionTest, RefusesWhatCannotMakeASeriesBeforeConnecting) {
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--serials", "9-1"}, "serials: 1 must not be below 9"},
        {{"--serials", "1-2", "--serial-file", "x"}, "commission needs one of --serials"},
        {{"--serials", "274877906943-274877906944"}, "Serial 274877906944: serial: "},
        {{"--serials", "1-2", "--lock", "epc"}, "lock: locking the EPC needs an access password"},
        {{"--serials", "1-2", "--access-password", "12"}, "access password: eight hex digits"},
        {{"--serials", "1-2", "--lock", "tid", "--access-password", "12345678"},
         "--lock takes epc"},
        {{"--serials", "1-2", "--scheme", "sscc-96"}, "Serial 1: scheme: sscc-96 does not carry"},
    };
    for (const auto& refusal : cases) {
        // Port 9 of loopback: nothing listens, and nothing must be tried.
        const auto result = cli.run(QStringList{"--tcp", "127.0.0.1:9", "commission", "--template",
                                                kTemplate, "--journal", journal()} +
                                    refusal.arguments);
        EXPECT_EQ(result.status, 2) << result.describe();
        ASSERT_EQ(result.errLines().size(), 1) << result.describe();
        EXPECT_TRUE(result.errLines()[0].startsWith(QString::fromLatin1(refusal.message)))
            << result.describe();
    }
    EXPECT_FALSE(QFile::exists(journal()));
}

// What a killed run waits for before the kill: the n-th line of a kind on standard error.
struct KillPoint {
    QString prefix;
    int count;
};

// Runs the tool until the kill point and kills it with SIGKILL; true when it was killed, false
// when it ended first.
bool runUntilKilled(const QStringList& arguments, const KillPoint& point) {
    QProcess process;
    // Results on standard output are not read; the operator's lines on standard error are.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    process.start(CliRunner::program(), arguments);
    if (!process.waitForStarted(clitest::kCliWaitMs)) {
        return false;
    }
    int seen = 0;
    QByteArray pending;
    while (process.state() == QProcess::Running) {
        process.waitForReadyRead(clitest::kCliWaitMs);
        pending += process.readAll();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (line.startsWith(point.prefix) && ++seen == point.count) {
                ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
                process.waitForFinished(clitest::kCliWaitMs);
                return true;
            }
        }
    }
    process.waitForFinished(clitest::kCliWaitMs);
    return false;
}

// A series killed at least 20 times: right after a write began, right after one ended, while
// waiting for the next tag. Each run goes on from the journal; in the end every serial is on
// exactly one tag and no tag holds a serial it lost again.
TEST_F(CliCommissionTest, KilledAtRandomMomentsNoSerialIsWrittenTwiceOrSkipped) {
    constexpr int kSerials = 24;
    constexpr int kKills = 22;
    // Each tag stays for four inventories, so a write that was killed finds its tag again; the
    // late answers keep the tool inside a write for a while after it says so.
    ASSERT_TRUE(startSim({"--tags", "60", "--field-plan", QString("1,").repeated(59) + "1",
                          "--field-period", "4", "--delay", "15"}));
    const QStringList arguments = commission({"--serials", QStringLiteral("1-%1").arg(kSerials)});
    QRandomGenerator random(4242);
    const QStringList prefixes{"Writing ", "Wrote ", "Place the next tag"};
    int kills = 0;
    int writingInARow = 0;
    for (int attempt = 0; attempt < 4 * kKills && kills < kKills; ++attempt) {
        // Never more than two kills in a row inside a write, so a tag is not worn out by them.
        int kind = static_cast<int>(random.bounded(3));
        if (kind == 0 && writingInARow == 2) {
            kind = 1;
        }
        writingInARow = kind == 0 ? writingInARow + 1 : 0;
        const KillPoint point{prefixes[kind], 1};
        if (runUntilKilled(arguments, point)) {
            ++kills;
        }
    }
    EXPECT_GE(kills, 20);

    const auto last = cli.run(arguments);
    ASSERT_EQ(last.status, 0) << last.describe();
    const auto lines = last.json();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSerials)) << last.describe();

    // Every serial's EPC is the final EPC of exactly one tag, and every tag written holds one.
    const QHash<QString, QString> byTid = finalEpcs(writeLog());
    QHash<QString, int> holders;
    for (const QString& epc : byTid) {
        ++holders[epc];
    }
    EXPECT_EQ(byTid.size(), kSerials);
    for (int serial = 1; serial <= kSerials; ++serial) {
        EXPECT_EQ(holders.value(epcOf(QString::number(serial))), 1) << "serial " << serial;
    }
}

}  // namespace
}  // namespace tagbench

namespace tagbench {
namespace {

TEST(CliEncode, PrintsOneObjectOrRefusesWithOneLine) {
    clitest::CliRunner cli;
    const auto encoded = cli.run({"encode", "https://id.gs1.org/01/80614141123458/21/6789",
                                  "--gcp-length", "7", "--filter", "3"});
    ASSERT_EQ(encoded.status, 0) << encoded.describe();
    const auto values = encoded.json();
    ASSERT_EQ(values.size(), 1u);
    // The keys in this order, as scripts see them.
    EXPECT_EQ(
        encoded.outLines()[0].toStdString(),
        R"({"hex":"3074257BF7194E4000001A85","tagUri":"urn:epc:tag:sgtin-96:3.0614141.812345.6789",)"
        R"("uri":"urn:epc:id:sgtin:0614141.812345.6789","scheme":"sgtin-96","bits":96})");

    const auto refused =
        cli.run({"encode", "urn:epc:id:sgtin:0614141.812345.6789", "--scheme", "sgtin-97"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.out.isEmpty());
    ASSERT_EQ(refused.errLines().size(), 1) << refused.describe();
    EXPECT_TRUE(refused.errLines()[0].startsWith(QStringLiteral("scheme: unknown scheme")));
}

}  // namespace
}  // namespace tagbench
