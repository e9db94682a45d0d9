/*
 * Runs a writer of JSON-lines protocol traces against real files in a temporary folder and reads
 * the result back. Lines reach the writer through an attached tap or by direct record calls, and
 * objects() then parses the file, where a header object comes first and one object per line
 * follows. A trace has to be opened before lines count. Until the reader is set, or the trace
 * ends, or too much is held, the lines wait, because the header must precede them. Other cases
 * cover masking of secrets, paths that cannot be opened, a full disk and two writers on one file.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "device/line_tap.h"
#include "services/console/protocol_trace_writer.h"

namespace tagbench {
namespace {

using nlohmann::json;

class TraceWriterTest : public ::testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("trace.jsonl")); }

    // Every line of the file as JSON; a line that is not JSON fails the test.
    std::vector<json> objects() const {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        std::vector<json> values;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty()) {
                continue;
            }
            // With exceptions switched off, a bad line becomes a discarded value, so the check
            // below can print the offending text instead of the parse throwing.
            values.push_back(json::parse(line.toStdString(), nullptr, false));
            EXPECT_FALSE(values.back().is_discarded()) << line.toStdString();
        }
        return values;
    }

    // Throws when the object has no "line" key or its value is not a string, which also fails the
    // calling test.
    static std::string lineOf(const json& object) { return object.at("line").get<std::string>(); }

    QTemporaryDir folder;
    device::LineTap tap;
    // Declared last and so destroyed first: the folder and the tap the writer may be attached to
    // still exist while it is torn down.
    services::ProtocolTraceWriter writer{QStringLiteral("tagbench-test")};
};

TEST_F(TraceWriterTest, HeaderWithTheReaderComesFirstAndHeldLinesFollowInOrder) {
    ASSERT_EQ(writer.open(path()), QString());
    writer.attach(&tap);
    // These two lines arrive before the reader is known, yet must end up below a header that names
    // it.
    tap.noteSent(QStringLiteral("ATI"));
    tap.noteReceived(QStringLiteral("+HW: KESTREL_LR 0102"));
    // The hardware name is padded with spaces on purpose; the header is expected to hold it
    // trimmed.
    writer.setReader(device::DeviceInfo{QStringLiteral("FW"), QStringLiteral("0103"),
                                        QStringLiteral(" KESTREL_LR "), QStringLiteral("0102"),
                                        QStringLiteral("SN42")});
    tap.noteReceived(QStringLiteral("OK"));
    writer.close();

    const auto values = objects();
    // One header and three lines. This must stop the test on a mismatch, since the indexing below
    // relies on the size.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].at("program"), "tagbench-test");
    EXPECT_TRUE(values[0].at("version").is_string());
    EXPECT_EQ(values[0].at("reader").at("hardwareName"), "KESTREL_LR");
    EXPECT_EQ(values[0].at("reader").at("serialNumber"), "SN42");
    EXPECT_FALSE(values[0].contains("dir"));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"tx", "ATI"}, {"rx", "+HW: KESTREL_LR 0102"}, {"rx", "OK"}};
    // Times may repeat but not run backwards, and starting from 0 also rules out a negative first
    // one.
    double previous = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const json& object = values[i + 1];
        EXPECT_EQ(object.at("dir"), expected[i].first);
        EXPECT_EQ(lineOf(object), expected[i].second);
        ASSERT_TRUE(object.at("t").is_number());
        EXPECT_GE(object.at("t").get<double>(), previous);
        previous = object.at("t").get<double>();
    }
}

TEST_F(TraceWriterTest, WithoutAReaderTheHeaderSaysNullWhenTheTraceEnds) {
    ASSERT_EQ(writer.open(path()), QString());
    writer.recordSent(QStringLiteral("WAK 5E70"));
    // No reader was ever set, so it is the close that brings out the header, with a null reader,
    // and the held line after it.
    writer.close();
    const auto values = objects();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_TRUE(values[0].at("reader").is_null());
    EXPECT_EQ(lineOf(values[1]), "WAK 5E70");
}

TEST_F(TraceWriterTest, TooManyHeldLinesAreWrittenWithoutWaitingForTheReader) {
    ASSERT_EQ(writer.open(path()), QString());
    const QString line(200, QLatin1Char('A'));
    // The division drops at most 199 characters and the ten extra lines add 2000, so the text
    // passes the limit whatever its value is.
    const qsizetype lines = services::ProtocolTraceWriter::kMaxHeldBytes / 200 + 10;
    for (qsizetype i = 0; i < lines; ++i) {
        writer.recordReceived(line);
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    writer.close();
    EXPECT_GT(file.size(), services::ProtocolTraceWriter::kMaxHeldBytes);
    EXPECT_TRUE(objects().front().at("reader").is_null());
}

TEST_F(TraceWriterTest, EveryByteValueSurvivesTheJsonText) {
    QString all;
    for (int c = 0; c < 256; ++c) {
        // Leaves 254 characters, U+0000 to U+00FF without the two line-break characters. Those
        // above U+007F take two bytes in UTF-8 and must come back as one character.
        if (c != '\r' && c != '\n') {
            all.append(QChar(c));
        }
    }
    ASSERT_EQ(writer.open(path()), QString());
    writer.recordReceived(all);
    writer.recordReceived(QStringLiteral("say \"hi\" \\ bye"));
    writer.close();
    const auto values = objects();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(QString::fromStdString(lineOf(values[1])), all);
    EXPECT_EQ(lineOf(values[2]), "say \"hi\" \\ bye");
}

TEST_F(TraceWriterTest, SentSecretsAreMaskedAndReceivedLinesKeptWhole) {
    ASSERT_EQ(writer.open(path()), QString());
    writer.attach(&tap);
    // Only the first argument is to be masked; the EPC after the comma stays readable, as does the
    // reply.
    tap.noteSent(QStringLiteral("AT+KILL=DEADBEEF,E2003412"));
    tap.noteReceived(QStringLiteral("+KILL: E2003412,OK"));
    writer.close();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Searches the raw bytes, so the secret would be found in the header or any other field too,
    // not just in "line".
    EXPECT_FALSE(text.contains("DEADBEEF"));
    const auto values = objects();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(lineOf(values[1]), "AT+KILL=********,E2003412");
    EXPECT_EQ(lineOf(values[2]), "+KILL: E2003412,OK");
}

TEST_F(TraceWriterTest, NothingIsRecordedWhileNoTraceIsOpenAndABadPathIsReported) {
    writer.attach(&tap);
    // Sent while attached but not open: it must not be kept for the trace opened later, which the
    // count of two objects at the end proves.
    tap.noteSent(QStringLiteral("AT+INV"));
    EXPECT_FALSE(writer.isOpen());
    // The folder "missing" is never created. open() returns the problem as text, and an empty text
    // means success.
    const QString problem = writer.open(folder.filePath(QStringLiteral("missing/trace.jsonl")));
    EXPECT_TRUE(problem.startsWith(QStringLiteral("Cannot write the trace file")))
        << problem.toStdString();
    EXPECT_FALSE(writer.isOpen());

    ASSERT_EQ(writer.open(path()), QString());
    tap.noteSent(QStringLiteral("AT+INVS?"));
    writer.close();
    const auto values = objects();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(lineOf(values[1]), "AT+INVS?");
}

// /dev/full takes the open and refuses every write, as a full disk does.
TEST_F(TraceWriterTest, AFailedWriteIsReportedOnceAndClosesTheTrace) {
    struct Case {
        const char* name;
        // Lines recorded before the trace is ended; enough of them fill the write buffer.
        qsizetype lines;
        // Whether the failure must already have been signalled once the lines are recorded, before
        // close() is called.
        bool failsBeforeTheEnd;
    };
    const QString line(100, QLatin1Char('A'));
    // Three lines are 300 characters and stay in the buffer until the close. The long case exceeds
    // the buffer by at least 901 characters, as the division loses at most 99 and ten lines add
    // 1000.
    for (const Case& c : {Case{"a short trace fails at its end", 3, false},
                          Case{"a long trace fails while it runs",
                               services::ProtocolTraceWriter::kWriteBytes / 100 + 10, true}}) {
        SCOPED_TRACE(c.name);
        // A new spy for each case, so the counts start from zero although the writer is shared.
        QSignalSpy failures(&writer, &services::ProtocolTraceWriter::failed);
        ASSERT_EQ(writer.open(QStringLiteral("/dev/full")), QString());
        writer.setReader(device::DeviceInfo{QStringLiteral("FW"), QStringLiteral("0103"),
                                            QStringLiteral("KESTREL_LR"), QStringLiteral("0102"),
                                            QStringLiteral("SN42")});
        for (qsizetype i = 0; i < c.lines; ++i) {
            writer.recordReceived(line);
        }
        EXPECT_EQ(writer.isOpen(), !c.failsBeforeTheEnd);
        EXPECT_EQ(failures.count(), c.failsBeforeTheEnd ? 1 : 0);
        // In the long case the trace has already failed, so neither this line nor the close may
        // signal again. In the short case the close is what brings the failure out.
        writer.recordReceived(line);
        writer.close();
        ASSERT_EQ(failures.count(), 1);
        const QString problem = failures.first().first().toString();
        EXPECT_TRUE(problem.startsWith(QStringLiteral("Writing the trace file /dev/full failed: ")))
            << problem.toStdString();
        EXPECT_TRUE(problem.endsWith(QStringLiteral("; the trace is closed")))
            << problem.toStdString();
        EXPECT_FALSE(problem.contains(u'\n'));
        EXPECT_FALSE(writer.isOpen());
        EXPECT_EQ(writer.path(), QStringLiteral("/dev/full"));
    }
    // The writer is not spent: the next trace works.
    ASSERT_EQ(writer.open(path()), QString());
    writer.recordSent(QStringLiteral("ATI"));
    writer.close();
    EXPECT_EQ(objects().size(), 2u);
}

TEST_F(TraceWriterTest, ASecondTraceIntoTheSameFileIsRefusedAndTheFirstStaysWhole) {
    ASSERT_EQ(writer.open(path()), QString());
    writer.recordSent(QStringLiteral("ATI"));
    writer.recordReceived(QString(services::ProtocolTraceWriter::kWriteBytes, QLatin1Char('A')));

    services::ProtocolTraceWriter second{QStringLiteral("tagbench-test")};
    const QString problem = second.open(path());
    EXPECT_EQ(problem, QStringLiteral("Cannot write the trace file %1: another trace is being "
                                      "written to it")
                           .arg(path()));
    EXPECT_FALSE(second.isOpen());
    // The refused writer is not open, so this line must not reach the file: the four objects below
    // are the header and the first writer's three lines.
    second.recordSent(QStringLiteral("AT+INV"));
    second.close();

    writer.recordReceived(QStringLiteral("OK"));
    writer.close();
    auto values = objects();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(lineOf(values[1]), "ATI");
    EXPECT_EQ(lineOf(values[3]), "OK");

    // Once the first has ended, the file is free again.
    ASSERT_EQ(second.open(path()), QString());
    // The file is started anew rather than continued: two objects remain, not the four from before
    // plus two.
    second.recordSent(QStringLiteral("AT+INV"));
    second.close();
    values = objects();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(lineOf(values[1]), "AT+INV");
}

}  // namespace
}  // namespace tagbench
