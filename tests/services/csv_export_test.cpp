// CSV export and logging of the inventory service, the atomic file writer and the coalescing of
// log rewrites.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <coroutine>
#include <csignal>
#include <type_traits>
#include <utility>
#include <vector>

#include "services/csv/atomic_file_writer.h"
#include "services/csv/csv_log_writer.h"
#include "services/csv/csv_table.h"
#include "services/inventory_fixture.h"
#include "support/task_outcome.h"

namespace tagbench::test {
namespace {

// A file that cannot be opened gives a marker text, so that a comparison tells it apart from an
// empty file.
QString contentOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<missing>";
    }
    return QString::fromUtf8(file.readAll());
}

// The only CSV file in the folder, or an empty text when there is none or more than one.
QString onlyCsvIn(const QString& folder) {
    const QStringList files = QDir(folder).entryList({"*.csv"}, QDir::Files);
    return files.size() == 1 ? QDir(folder).filePath(files.first()) : QString();
}

class CsvExportTest : public InventoryNotifierFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Stands in for the folder dialog: it notes how it was called and answers with whatever
        // "chosen" holds at that moment, so a test can change the answer after SetUp. An empty
        // optional means the user cancelled.
        notifier.setFolderPicker(
            [this](QString initial, QString confirm) -> QCoro::Task<std::optional<QString>> {
                pickerCalls << initial + " | " + confirm;
                co_return chosen;
            });
        chosen = folder.path();
        ScriptedReader& r = useReader(ScriptedReader::Kind::uhfAt);
        // With all four settings off the table offers no RSSI or antenna column, which gives the
        // plain "EPC,Timestamp,Count" header that most tests here expect. The headers are reloaded
        // afterwards so that they match this reader.
        r.on("AT+INVS?", {"+INVS: 0,0,0,0", "OK"});
        notifier.reloadAvailableHeaders();
    }

    // Runs one whole inventory round that reports the given EPCs and waits for its end. An empty
    // list gives a round with just "OK". The scripted reply replaces that of the round before.
    void inventory(const QStringList& epcs) {
        QStringList reply;
        for (const QString& epc : epcs) {
            reply << "+INV: " + epc;
        }
        link->script["AT+INV"] = {replyLines(reply + QStringList{"OK"})};
        QCoro::waitFor(notifier.inventory());
    }

    // Data lines of a file, without the header and the timestamps.
    static QStringList tagsIn(const QString& text) {
        // Turns a row such as "E200,<time>,2" into "E200 x2". Rows without exactly three cells are
        // skipped, so this suits only the plain column layout and EPCs without commas.
        QStringList tags;
        const QStringList lines = text.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split(',');
            if (cells.size() == 3) {
                tags << cells[0] + " x" + cells[2];
            }
        }
        return tags;
    }

    QTemporaryDir folder;
    std::optional<QString> chosen;
    QStringList pickerCalls;
};

// E200 is seen in both rounds and keeps the place of its first sighting, between E202 and E201,
// with a count of 2.
TEST_F(CsvExportTest, ExportWritesEveryOfferedColumnAndRowInTableOrder) {
    inventory({"E202", "E200"});
    inventory({"E200", "E201"});
    // Hiding columns in the table does not hide them in the file.
    notifier.setSelectedHeaders({notifier.availableHeaders().first()});

    QCoro::waitFor(notifier.exportToCsv());

    const QString path = onlyCsvIn(folder.path());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).fileName().endsWith("_reader-data.csv"));
    const QString text = contentOf(path);
    EXPECT_TRUE(text.startsWith("EPC,Timestamp,Count\nE202,")) << text.toStdString();
    EXPECT_EQ(tagsIn(text), (QStringList{"E202 x1", "E200 x2", "E201 x1"}));
    // Line breaks separate the rows and do not end the last one. Other tests rely on this when
    // they expect the split text to have one line more than there are tags.
    EXPECT_FALSE(text.endsWith('\n'));
    EXPECT_EQ(pickerCalls,
              QStringList{applicationDirectory.applicationDirectory() + " | Select save location"});
    EXPECT_EQ(infos(),
              QStringList{"Successfully exported data to " + QDir::toNativeSeparators(path)});
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(CsvExportTest, TheDecodedEpcIsWrittenOnlyWhileShown) {
    inventory({"3074257BF7194E4000001A85", "E200"});
    const QString hidden = folder.filePath("hidden.csv");
    const QString shown = folder.filePath("shown.csv");

    QCoro::waitFor(notifier.exportToCsv(hidden));
    // Starts from the columns shown now and adds the optional one at the end. The file still puts
    // it right after the EPC, so the order of the selection does not decide the order of the
    // columns.
    QList<rfid::TableHeaderElementPtr> withDecoded = notifier.selectedHeaders();
    for (const rfid::TableHeaderElementPtr& header : notifier.availableHeaders()) {
        if (header->name == "Decoded") {
            withDecoded.append(header);
        }
    }
    notifier.setSelectedHeaders(withDecoded);
    QCoro::waitFor(notifier.exportToCsv(shown));

    EXPECT_TRUE(contentOf(hidden).startsWith("EPC,Timestamp,Count\n3074257BF7194E4000001A85,"))
        << contentOf(hidden).toStdString();
    const QStringList lines = contentOf(shown).split('\n');
    ASSERT_EQ(lines.size(), 3) << contentOf(shown).toStdString();
    EXPECT_EQ(lines[0], "EPC,Decoded,Timestamp,Count");
    EXPECT_TRUE(
        lines[1].startsWith("3074257BF7194E4000001A85,urn:epc:id:sgtin:0614141.812345.6789,"));
    EXPECT_TRUE(lines[2].startsWith("E200,,")) << "an EPC it cannot decode stays empty";
}

TEST_F(CsvExportTest, TheHistoryColumnsAreWrittenWhileShown) {
    // Two antennas and the RSSI setting bring in the extra columns. The settings and the scripted
    // reply to the query have to agree, and the headers are reloaded to pick up the change.
    antennaCount = 2;
    invSettings = rfid::UhfInvSettings{false, true, false, false};
    notifier.reloadAvailableHeaders();
    link->script["AT+INVS?"] = {replyLines({"+INVS: 0,1,0,0", "OK"})};
    const auto round = [&](const QStringList& lines) {
        link->script["AT+INV"] = {replyLines(lines + QStringList{"OK"})};
        QCoro::waitFor(notifier.inventory());
    };
    round({"+INV: E200,-40", "+INV: E201,-70"});
    round({"+INV: E200,-61"});
    const QString path = folder.filePath("history.csv");
    QCoro::waitFor(notifier.exportToCsv(path));
    EXPECT_TRUE(contentOf(path).startsWith("EPC,RSSI,Timestamp,Last Antenna,Count\n"))
        << contentOf(path).toStdString();

    const QStringList wanted{"EPC",        "RSSI min", "RSSI mean", "RSSI max",
                             "First seen", "Ant 1",    "Ant 2"};
    QList<rfid::TableHeaderElementPtr> shown;
    for (const rfid::TableHeaderElementPtr& header : notifier.availableHeaders()) {
        if (wanted.contains(header->name)) {
            shown.append(header);
        }
    }
    // Fails if any wanted column was not offered; without this a missing one would only show up
    // later as a puzzling header line.
    ASSERT_EQ(shown.size(), wanted.size());
    notifier.setSelectedHeaders(shown);
    QCoro::waitFor(notifier.exportToCsv(path));

    // Shown or not, the standard columns stay in the file; the optional ones join them.
    const QStringList lines = contentOf(path).split('\n');
    ASSERT_EQ(lines.size(), 3) << contentOf(path).toStdString();
    EXPECT_EQ(lines[0],
              "EPC,RSSI,RSSI min,RSSI mean,RSSI max,First seen,Timestamp,Last Antenna,Count,Ant 1,"
              "Ant 2");
    const QStringList e200 = lines[1].split(',');
    const QStringList e201 = lines[2].split(',');
    ASSERT_EQ(e200.size(), 11);
    ASSERT_EQ(e201.size(), 11);
    // Drops the two time cells, which differ from run to run. The higher index goes first, as
    // removing cell 5 first would shift the timestamp down to 5.
    const auto without = [](QStringList cells) {
        cells.removeAt(6);  // the timestamp
        cells.removeAt(5);  // the first sighting
        return cells;
    };
    // E200 was read at -40 and then at -61: the latest value and the minimum are -61, the mean is
    // -101 / 2 = -50.5 and the maximum is -40. Then come last antenna 1, count 2, two reads on
    // antenna 1 and none on antenna 2.
    EXPECT_EQ(without(e200),
              (QStringList{"E200", "-61", "-61", "-50.5", "-40", "1", "2", "2", "0"}));
    EXPECT_EQ(without(e201),
              (QStringList{"E201", "-70", "-70", "-70.0", "-70", "1", "1", "1", "0"}));
    EXPECT_EQ(e200[5], e201[5]) << "both first seen in the first round";
}

TEST_F(CsvExportTest, ExportToAGivenPathReplacesTheFile) {
    const QString path = folder.filePath("table.csv");
    {
        // The inner block closes the file before the export, so the old bytes are on disk when it
        // is replaced. They are longer than the new text, so a leftover tail would show.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("a much longer old content that must disappear entirely\n");
    }
    QCoro::waitFor(notifier.exportToCsv(path));
    // An empty table still gives a file, with the header alone.
    EXPECT_EQ(contentOf(path), "EPC,Timestamp,Count\n");
    EXPECT_TRUE(pickerCalls.isEmpty());
    // Nothing of the temporary file is left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"table.csv"});
}

// Tag texts come from the reader, or from an EPC write: a spreadsheet opening the file must not
// run them. The export and the log are the same writer; both are checked through the service.
TEST_F(CsvExportTest, ExportAndLogNeutraliseFormulasAndControlCharacters) {
    inventory({"E200", "E201"});
    notifier.setTagEpc(notifier.results().at(0), "=HYPERLINK(\"http://x\",\"y\")");
    // The length is given because the text ends in a NUL, which would otherwise cut it short: nine
    // visible characters, an escape and the NUL make 11.
    notifier.setTagEpc(notifier.results().at(1), QString::fromLatin1("@SUM(1+1)\x1b\x00", 11));
    // Both formulas get a leading apostrophe. The first also holds quotes and a comma, so its cell
    // is quoted and the inner quotes doubled; in the second, each of the two control characters
    // becomes U+FFFD. The third row is present only in the log.
    const QStringList rows{"\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",",
                           QString::fromUtf16(u"'@SUM(1+1)\uFFFD\uFFFD,"), "E300,"};
    // The data lines of a file begin with those cells; no control byte is in the file.
    const auto expectRows = [&rows](const QString& path, qsizetype count) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray text = file.readAll();
        EXPECT_FALSE(text.contains('\x00'));
        EXPECT_FALSE(text.contains('\x1b'));
        const QStringList lines = QString::fromUtf8(text).split('\n');
        ASSERT_EQ(lines.size(), count + 1) << text.toStdString();
        for (qsizetype i = 0; i < count; ++i) {
            EXPECT_TRUE(lines[i + 1].startsWith(rows[i])) << lines[i + 1].toStdString();
        }
    };

    const QString exported = folder.filePath("export.csv");
    QCoro::waitFor(notifier.exportToCsv(exported));
    expectRows(exported, 2);

    QCoro::waitFor(notifier.startCsvLogging());
    // Logging writes nothing until a batch arrives. The log then holds the whole table, including
    // the two tags from before it was started, hence three rows.
    inventory({"E300"});
    QCoro::waitFor(notifier.csvLogSettled());
    const QStringList logs = QDir(folder.path()).entryList({"*_reader-data.csv"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    expectRows(folder.filePath(logs.first()), 3);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(CsvExportTest, CancellingThePickerChangesNothing) {
    // The picker now answers as if cancelled, for the export and for the start of logging alike.
    chosen.reset();
    QCoro::waitFor(notifier.exportToCsv());
    QCoro::waitFor(notifier.startCsvLogging());
    EXPECT_EQ(pickerCalls.size(), 2);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_FALSE(notifier.isContLoggingRunning());
}

// One way of failing to export: whether the user is to be told, and which error messages must then
// appear.
struct ExportFailureCase {
    const char* name;
    bool showSnackBar;
    QStringList expectedErrors;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const ExportFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvExportFailures : public CsvExportTest,
                          public ::testing::WithParamInterface<ExportFailureCase> {};

// The target folder does not exist, so the export fails. The flag decides only about the message;
// the callback runs once in both cases.
TEST_P(CsvExportFailures, ReportAndCallBack) {
    int callbacks = 0;
    QCoro::waitFor(notifier.exportToCsv(folder.filePath("missing/table.csv"),
                                        GetParam().showSnackBar, [&callbacks] { ++callbacks; }));
    EXPECT_EQ(errors(), GetParam().expectedErrors);
    EXPECT_TRUE(infos().isEmpty());
    EXPECT_EQ(callbacks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvExportFailures,
    ::testing::Values(ExportFailureCase{"shown", true, {"Could not export data to csv"}},
                      ExportFailureCase{"silent", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CsvExportTest, LogMirrorsTheTableAfterEveryBatch) {
    inventory({"E100"});
    QCoro::waitFor(notifier.startCsvLogging());
    ASSERT_TRUE(notifier.isContLoggingRunning());
    // Nothing is written until a batch arrives.
    EXPECT_EQ(onlyCsvIn(folder.path()), QString());
    ASSERT_EQ(infos().size(), 1);
    // The timestamped file name is not known beforehand, so the path is cut out of the message by
    // dropping the text before it and the final full stop.
    const QString path =
        infos().first().mid(QStringLiteral("Logging started to file ").size()).chopped(1);
    EXPECT_EQ(infos().first(), "Logging started to file " + path + ".");

    inventory({"E200", "E100"});
    // The rewrite of the log is waited for separately from the inventory round; reading the file
    // earlier could show the state before it.
    QCoro::waitFor(notifier.csvLogSettled());
    EXPECT_EQ(tagsIn(contentOf(path)), (QStringList{"E100 x2", "E200 x1"}));

    // After "Clear" the file holds only what came since.
    notifier.clearInventory();
    inventory({"E300"});
    QCoro::waitFor(notifier.csvLogSettled());
    EXPECT_EQ(tagsIn(contentOf(path)), QStringList{"E300 x1"});

    // Also an empty batch rewrites the file.
    notifier.clearInventory();
    inventory({});
    QCoro::waitFor(notifier.csvLogSettled());
    EXPECT_EQ(contentOf(path), "EPC,Timestamp,Count\n");

    notifier.stopCsvLogging();
    EXPECT_FALSE(notifier.isContLoggingRunning());
    EXPECT_EQ(infos().last(), "Logging stopped.");
    // Still inventoried, but logging has stopped, so the file must stay as the last rewrite left
    // it.
    inventory({"E400"});
    QCoro::waitFor(notifier.csvLogSettled());
    EXPECT_EQ(contentOf(path), "EPC,Timestamp,Count\n");
    // Only the one log file was ever written.
    EXPECT_EQ(onlyCsvIn(folder.path()), path);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(CsvExportTest, FailedLogWriteStopsLoggingWithOneMessage) {
    QTemporaryDir doomed;
    chosen = doomed.path();
    QCoro::waitFor(notifier.startCsvLogging());
    // The folder goes away after logging has started, so it is the first rewrite that fails and
    // not the start.
    ASSERT_TRUE(doomed.remove());

    inventory({"E200"});
    QCoro::waitFor(notifier.csvLogSettled());
    EXPECT_EQ(errors(), QStringList{"Could not export data to csv. Stopping logging."});
    EXPECT_FALSE(notifier.isContLoggingRunning());
    // A stop caused by an error is told by the error alone, without the message of an ordinary
    // stop.
    EXPECT_FALSE(infos().contains("Logging stopped."));
}

TEST(AtomicFileWriterTest, ReplacesWholeFilesAndReportsFailures) {
    QTemporaryDir folder;
    services::AtomicFileWriter writer;
    const QString path = folder.filePath("out.csv");
    QCoro::waitFor(writer.write(path, "first version, quite long"));
    QCoro::waitFor(writer.write(path, "second"));
    EXPECT_EQ(contentOf(path), "second");

    auto failing = writer.write(folder.filePath("no/such/folder/out.csv"), "x");
    const std::exception_ptr failure = failureOf(failing);
    ASSERT_TRUE(failure);
    // Rethrown to check the type: only FileWriteError is caught here, and any other exception
    // leaves the test body and fails it.
    try {
        std::rethrow_exception(failure);
    } catch (const services::FileWriteError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("no/such/folder/out.csv")) << e.what();
    }
    EXPECT_EQ(contentOf(path), "second");
}

TEST(AtomicFileWriterTest, APieceByPieceFileReplacesTheOldOneOnlyWhenCommitted) {
    QTemporaryDir folder;
    services::AtomicFileWriter writer;
    const QString path = folder.filePath("out.csv");
    QCoro::waitFor(writer.write(path, "old content"));

    auto file = writer.begin(path);
    QCoro::waitFor(writer.append(file, "first piece, "));
    QCoro::waitFor(writer.append(file, "second piece"));
    EXPECT_EQ(contentOf(path), "old content") << "nothing replaced before the commit";
    QCoro::waitFor(writer.commit(file));
    EXPECT_EQ(contentOf(path), "first piece, second piece");

    // Dropped before the commit: the old content stays and nothing is left beside it.
    auto dropped = writer.begin(path);
    QCoro::waitFor(writer.append(dropped, "never seen"));
    // Letting go of the handle is how a begun file is given up; there is no separate cancel call
    // in this sequence.
    dropped.reset();
    QCoro::waitFor(writer.write(folder.filePath("other.csv"), "x"));
    EXPECT_EQ(contentOf(path), "first piece, second piece");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"other.csv", "out.csv"}));

    // A folder that is not there: the pieces go nowhere and the commit says so.
    auto failing = writer.begin(folder.filePath("no/such/folder/out.csv"));
    // This wait must not throw although the folder is missing: the failure is kept until the
    // commit, so callers need to check only there.
    QCoro::waitFor(writer.append(failing, "x"));
    auto commit = writer.commit(failing);
    const std::exception_ptr failure = failureOf(commit);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const services::FileWriteError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("no/such/folder/out.csv")) << e.what();
    }
}

TEST_F(CsvExportTest, ALargeTableIsWrittenInPiecesAsOneFile) {
    // Some 2.7 MB of text: several pieces.
    QStringList epcs;
    for (int i = 0; i < 60'000; ++i) {
        // 24 characters per EPC: "E2" and the number as 22 hexadecimal digits, so 255 gives "E2",
        // twenty zeros and "FF". All differ, which makes 60,000 separate rows.
        epcs << QStringLiteral("E2%1").arg(i, 22, 16, QLatin1Char('0')).toUpper();
    }
    inventory(epcs);
    const QString path = folder.filePath("large.csv");
    QCoro::waitFor(notifier.exportToCsv(path));
    const QByteArray written = contentOf(path).toUtf8();
    EXPECT_GT(written.size(), 2 << 20);
    const QStringList columns{"EPC", "Timestamp", "Count"};
    // Compared with the text made in one go from the same results, so a row lost, doubled or
    // broken where two pieces meet would show.
    EXPECT_EQ(written, services::csvText(columns, notifier.results()));
}

// A name planted at the file's place (a symlink to a file of someone else's) or beside it (at the
// temporary file's) is never written through, whichever way the temporary file is made.
class AtomicFileWriterStaging
    : public ::testing::TestWithParam<services::AtomicFileWriter::Staging> {
protected:
    // The victim lies in a second folder, so that listing the first one shows only what the writer
    // itself made or left there.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        victim = elsewhere.filePath("victim.txt");
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not yours");
    }

    // Writes at once and without a coroutine, in the way the test parameter names. Returns the
    // problem as text, empty on success.
    QString write(const QString& path, const QByteArray& bytes) const {
        return services::AtomicFileWriter::writeNow(path, bytes, GetParam());
    }

    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    QString victim;
};

TEST_P(AtomicFileWriterStaging, ASymlinkAtTheNameIsReplacedNotFollowed) {
    for (const char* name : {"2024-3-7T9-5-3_reader-data.csv", "connection_settings.json"}) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(name);
        // The link at the path points to the victim: a plain open for writing would follow it and
        // overwrite "not yours".
        ASSERT_TRUE(QFile::link(victim, path));
        EXPECT_EQ(write(path, "EPC,Timestamp,Count\n"), QString());
        EXPECT_EQ(contentOf(victim), "not yours");
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(contentOf(path), "EPC,Timestamp,Count\n");
    }
    // A dangling symlink does not make a file appear where it points.
    const QString dangling = folder.filePath("dangling.csv");
    ASSERT_TRUE(QFile::link(elsewhere.filePath("created.txt"), dangling));
    EXPECT_EQ(write(dangling, "x"), QString());
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("created.txt")));
    EXPECT_EQ(contentOf(dangling), "x");
    // Two names from the loop and the dangling one; a fourth entry would be a temporary file left
    // behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_P(AtomicFileWriterStaging, ReplacingKeepsThePermissionsAndLeavesNothingBeside) {
    const QString path = folder.filePath("log.csv");
    ASSERT_EQ(write(path, "old"), QString());
    // The mode 0640, set explicitly so that the replacement has to take it over from the old file
    // instead of using a default.
    const QFile::Permissions chosen = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, chosen));
    ASSERT_EQ(write(path, "new"), QString());
    EXPECT_EQ(contentOf(path), "new");
    // On Unix, Qt also reports what the current user may do, as separate flags. They are masked
    // out so that only owner, group and others are compared.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser), chosen);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.csv"});

    const QString failure = write(folder.filePath("missing/log.csv"), "x");
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.csv"});
}

INSTANTIATE_TEST_SUITE_P(Ways, AtomicFileWriterStaging,
                         ::testing::Values(services::AtomicFileWriter::Staging::unnamedFirst,
                                           services::AtomicFileWriter::Staging::namedOnly),
                         [](const auto& info) {
                             // The returned name becomes part of the test name, so a failure shows
                             // which way of staging was in use.
                             return info.param == services::AtomicFileWriter::Staging::unnamedFirst
                                        ? std::string("unnamed")
                                        : std::string("named");
                         });

// A disk that fills up in the middle of a rewrite: the process may not write files past a few
// bytes while this lives.
class FileSizeLimit {
public:
    // Notes the old limit and ignores SIGXFSZ before lowering the limit, since that signal ends
    // the process by default; ignored, an oversized write just fails with an error. Only the soft
    // limit changes, so it can be raised again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undone in this order so that the signal is still ignored as long as the low limit applies.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another limit is
    // in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // False when the limit could not be set; a test must check it, or the write it expects to fail
    // would succeed.
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

TEST(AtomicFileWriterTest, FailedRewriteLeavesTheOldFileWhole) {
    QTemporaryDir folder;
    services::AtomicFileWriter writer;
    const QString path = folder.filePath("log.csv");
    const QByteArray old = "EPC,Timestamp,Count\nE200,3/7/2024 09:05:03,1";
    QCoro::waitFor(writer.write(path, old));

    std::exception_ptr failure;
    {
        // The rewrite of 4096 bytes passes this limit of 16. The limit holds for the whole
        // process, so the block ends before the folder and the old file are checked.
        FileSizeLimit full(16);
        ASSERT_TRUE(full.active());
        auto rewrite = writer.write(path, QByteArray(4096, 'x'));
        failure = failureOf(rewrite);
    }
    EXPECT_TRUE(failure);
    EXPECT_EQ(contentOf(path), QString::fromUtf8(old));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.csv"});
}

// Holds one coroutine until the test opens it, and resumes it right there.
class Gate {
public:
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        // There is room for one handle only: a second coroutine waiting here at the same time
        // would push out the first, which would then never be resumed.
        void await_suspend(std::coroutine_handle<> waiting) { gate->m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    static_assert(std::is_trivially_destructible_v<Awaiter>);

    Awaiter wait() { return Awaiter{this}; }
    void open() {
        // The slot is emptied before resuming, because the resumed coroutine may run on to wait at
        // this gate again before resume() returns. Clearing it afterwards would lose that new
        // handle. Opening with nobody waiting does nothing and is not remembered.
        if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {})) {
            waiting.resume();
        }
    }

private:
    std::coroutine_handle<> m_waiting;
};

// Pacing whose rewrites cost nothing, so that no pause comes between them.
services::CsvLogWriter::Pacing withoutPauses() {
    // The clock stands still, so a rewrite seems to take no time, and the pause function returns
    // at once whatever it is asked for.
    return {[] { return std::chrono::nanoseconds(0); },
            [](std::chrono::nanoseconds) -> QCoro::Task<void> { co_return; }};
}

TEST(CsvLogWriterTest, RunsOneRewriteAtATimeAndKeepsOnlyOneWaiting) {
    Gate gate;
    int table = 0;
    QList<int> written;
    int running = 0;
    int mostAtOnce = 0;
    auto writer = std::make_shared<services::CsvLogWriter>(
        [&]() -> QCoro::Task<void> {
            ++running;
            mostAtOnce = std::max(mostAtOnce, running);
            // The table as it is when the rewrite starts.
            const int snapshot = table;
            co_await gate.wait();
            written << snapshot;
            --running;
        },
        withoutPauses());

    table = 1;
    // Starts a rewrite right away, which takes the snapshot 1 and stops at the gate.
    writer->request();
    for (table = 2; table <= 5; ++table) {
        // Four requests during the running rewrite, which together must lead to a single further
        // one.
        writer->request();
    }
    table = 6;
    EXPECT_TRUE(writer->isBusy());
    // Ends the first rewrite and, within the same call, starts the waiting one, which takes the
    // snapshot 6 and stops at the gate in turn.
    gate.open();
    // The one waiting rewrite starts now and sees the table as it is now.
    EXPECT_EQ(written, QList<int>{1});
    // Comes too late for the second rewrite, which therefore writes 6 and not 7.
    table = 7;
    gate.open();
    EXPECT_EQ(written, (QList<int>{1, 6}));
    EXPECT_FALSE(writer->isBusy());
    EXPECT_EQ(mostAtOnce, 1);

    // The first request starts a rewrite with the snapshot 7, the second is left waiting, and the
    // stop then drops it.
    writer->request();
    writer->request();
    writer->stop();
    gate.open();
    // Stopping drops the waiting rewrite; the running one ends normally.
    EXPECT_EQ(written, (QList<int>{1, 6, 7}));
    // After a stop, a new request has no effect: nothing starts and the writer stays idle.
    writer->request();
    EXPECT_FALSE(writer->isBusy());
}

TEST(CsvLogWriterTest, AWaitingRewriteStartsAfterAPauseAsLongAsTheOneBeforeTook) {
    Gate rewriteGate;
    Gate pauseGate;
    std::chrono::nanoseconds clock{0};
    std::vector<std::chrono::nanoseconds> pauses;
    int rewrites = 0;
    // A clock moved by hand and a pause that notes its length and then holds until its gate is
    // opened, so the test steps through time without sleeping.
    const services::CsvLogWriter::Pacing pacing{
        [&] { return clock; },
        [&](std::chrono::nanoseconds pause) -> QCoro::Task<void> {
            pauses.push_back(pause);
            co_await pauseGate.wait();
        }};
    // Each rewrite costs what its number says, in seconds.
    auto writer = std::make_shared<services::CsvLogWriter>(
        [&]() -> QCoro::Task<void> {
            ++rewrites;
            const int cost = rewrites;
            co_await rewriteGate.wait();
            // Moves the clock only once the gate is open, so the time passes between the start and
            // the end of this rewrite and counts as its duration.
            clock += std::chrono::seconds(cost);
        },
        pacing);

    writer->request();
    writer->request();
    rewriteGate.open();
    // The first took a second: the waiting one waits as long.
    EXPECT_EQ(pauses, std::vector<std::chrono::nanoseconds>{std::chrono::seconds(1)});
    // The second rewrite is still held back by the pause, although the first has ended.
    EXPECT_EQ(rewrites, 1);
    pauseGate.open();
    EXPECT_EQ(rewrites, 2);
    writer->request();
    // The clock goes from 1 to 3 seconds, so the pause that follows is 2 seconds: it depends on
    // the last rewrite alone, not on the sum of both.
    rewriteGate.open();
    // The second took two seconds and another request came meanwhile.
    EXPECT_EQ(pauses, (std::vector<std::chrono::nanoseconds>{std::chrono::seconds(1),
                                                             std::chrono::seconds(2)}));
    pauseGate.open();
    // The third rewrite ends with no request left, so no third pause may be noted.
    rewriteGate.open();
    // Nothing waits after the third: no pause, and the writer is idle.
    EXPECT_EQ(rewrites, 3);
    EXPECT_EQ(pauses.size(), 2U);
    EXPECT_FALSE(writer->isBusy());
}

}  // namespace
}  // namespace tagbench::test
