// CSV export and logging of the inventory service, the atomic file writer and the coalescing of
// log rewrites.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <coroutine>
#include <csignal>
#include <type_traits>
#include <utility>

#include "services/csv/atomic_file_writer.h"
#include "services/csv/csv_log_writer.h"
#include "services/inventory_fixture.h"
#include "support/task_outcome.h"

namespace tagbench::test {
namespace {

// A missing file gives a marker text, so it cannot be mistaken for an empty file.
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

// Fixture for exports of the inventory table: a scripted reader supplies the tags, and a scripted
// picker stands in for the folder dialog. Tests change the chosen member before the call to steer
// the picker.
class CsvExportTest : public InventoryNotifierFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        notifier.setFolderPicker(
            [this](QString initial, QString confirm) -> QCoro::Task<std::optional<QString>> {
                // Recorded so that a test can check both texts, or check that no dialog was
                // opened. The answer is read at the time of the call; an empty one means that the
                // user cancelled.
                pickerCalls << initial + " | " + confirm;
                co_return chosen;
            });
        chosen = folder.path();
        ScriptedReader& r = useReader(ScriptedReader::Kind::uhfAt);
        r.on("AT+INVS?", {"+INVS: 0,0,0,0", "OK"});
        notifier.reloadAvailableHeaders();
    }

    void inventory(const QStringList& epcs) {
        QStringList reply;
        for (const QString& epc : epcs) {
            reply << "+INV: " + epc;
        }
        // Replaces the reply for the next inventory. All tags come in one reply, followed by OK;
        // an empty list leaves OK alone, which makes an empty batch.
        link->script["AT+INV"] = {replyLines(reply + QStringList{"OK"})};
        QCoro::waitFor(notifier.inventory());
    }

    // Data lines of a file, without the header and the timestamps.
    static QStringList tagsIn(const QString& text) {
        QStringList tags;
        const QStringList lines = text.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split(',');
            // Rows need exactly three cells, so an empty last line is skipped. "E200,3/7/2024
            // 09:05:03,2" becomes "E200 x2".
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

TEST_F(CsvExportTest, ExportWritesEveryOfferedColumnAndRowInTableOrder) {
    // E200 is seen twice: it keeps its place from the first round with a count of 2, and E201 is
    // added behind it.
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
    // The decoded column is added at the end of the selection, yet the file is expected to have it
    // right behind EPC, so the selection does not decide the column order.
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

TEST_F(CsvExportTest, ExportToAGivenPathReplacesTheFile) {
    const QString path = folder.filePath("table.csv");
    {
        // The block closes the file, so the old content is written out before the export starts.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("a much longer old content that must disappear entirely\n");
    }
    QCoro::waitFor(notifier.exportToCsv(path));
    // The newline behind the header stays when there are no rows. The old text was longer, so any
    // remainder of it would show here.
    EXPECT_EQ(contentOf(path), "EPC,Timestamp,Count\n");
    EXPECT_TRUE(pickerCalls.isEmpty());
    // Nothing of the temporary file is left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"table.csv"});
}

TEST_F(CsvExportTest, CancellingThePickerChangesNothing) {
    chosen.reset();
    QCoro::waitFor(notifier.exportToCsv());
    QCoro::waitFor(notifier.startCsvLogging());
    EXPECT_EQ(pickerCalls.size(), 2);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_FALSE(notifier.isContLoggingRunning());
}

struct ExportFailureCase {
    const char* name;
    bool showSnackBar;
    QStringList expectedErrors;
};

// GoogleTest finds this function by the argument type and prints the name; without it a failure
// would show the bytes of the struct.
void PrintTo(const ExportFailureCase& c, std::ostream* os) {
    *os << c.name;
}

// CsvExportTest already brings in testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class CsvExportFailures : public CsvExportTest,
                          public ::testing::WithParamInterface<ExportFailureCase> {};

TEST_P(CsvExportFailures, ReportAndCallBack) {
    int callbacks = 0;
    // The folder is missing, so the write fails. The callback must run once even then, and also
    // when the message is switched off.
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
    // The path is cut out of the message: mid() skips the prefix and chopped(1) drops the full
    // stop.
    const QString path =
        infos().first().mid(QStringLiteral("Logging started to file ").size()).chopped(1);
    EXPECT_EQ(infos().first(), "Logging started to file " + path + ".");

    // E100 was read before logging began and still appears, with a count of 2, because a rewrite
    // holds the whole table and not just the new batch.
    inventory({"E200", "E100"});
    // The rewrite may still be running when the inventory ends, so the file is read only once the
    // log has settled.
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
    // The folder disappears after logging has started, so the failure comes with the first batch
    // and not with the start.
    ASSERT_TRUE(doomed.remove());

    inventory({"E200"});
    QCoro::waitFor(notifier.csvLogSettled());
    EXPECT_EQ(errors(), QStringList{"Could not export data to csv. Stopping logging."});
    EXPECT_FALSE(notifier.isContLoggingRunning());
    EXPECT_FALSE(infos().contains("Logging stopped."));
}

TEST(AtomicFileWriterTest, ReplacesWholeFilesAndReportsFailures) {
    QTemporaryDir folder;
    services::AtomicFileWriter writer;
    const QString path = folder.filePath("out.csv");
    QCoro::waitFor(writer.write(path, "first version, quite long"));
    // Shorter than the first text, so leftovers of an overwrite in place would show.
    QCoro::waitFor(writer.write(path, "second"));
    EXPECT_EQ(contentOf(path), "second");

    auto failing = writer.write(folder.filePath("no/such/folder/out.csv"), "x");
    const std::exception_ptr failure = failureOf(failing);
    // Rethrowing a null exception_ptr is undefined, so the test must stop here when nothing
    // failed.
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const services::FileWriteError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("no/such/folder/out.csv")) << e.what();
    }
    EXPECT_EQ(contentOf(path), "second");
}

// A disk that fills up in the middle of a rewrite: the process may not write files past a few
// bytes while this lives.
class FileSizeLimit {
public:
    // SIGXFSZ has to be ignored before the limit drops, because by default it ends the process;
    // ignored, it lets the write fail with EFBIG instead. Only the soft limit is lowered: an
    // unprivileged process could not raise a lowered hard limit again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores in reverse order, so the signal is still ignored while the low limit applies.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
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
        // The limit holds for the whole process, so the block ends it before the checks below,
        // whose own output might otherwise be cut as well.
        FileSizeLimit full(16);
        ASSERT_TRUE(full.active());
        auto rewrite = writer.write(path, QByteArray(4096, 'x'));
        failure = failureOf(rewrite);
    }
    EXPECT_TRUE(failure);
    EXPECT_EQ(contentOf(path), QString::fromUtf8(old));
    // Hidden files are listed too, so a temporary file left by the failed write would be found.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.csv"});
}

// Holds one coroutine until the test opens it, and resumes it right there.
class Gate {
public:
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        // There is one slot, so a second waiter would replace the first, which would then never be
        // resumed. The test relies on the writer running one rewrite at a time.
        void await_suspend(std::coroutine_handle<> waiting) { gate->m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    static_assert(std::is_trivially_destructible_v<Awaiter>);

    Awaiter wait() { return Awaiter{this}; }
    void open() {
        // The slot is emptied before resuming because the resumed rewrite may end and start the
        // next one, which waits on this gate again before resume() returns. Clearing it afterwards
        // would lose that new handle.
        if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {})) {
            waiting.resume();
        }
    }

private:
    std::coroutine_handle<> m_waiting;
};

TEST(CsvLogWriterTest, RunsOneRewriteAtATimeAndKeepsOnlyOneWaiting) {
    Gate gate;
    int table = 0;
    QList<int> written;
    int running = 0;
    int mostAtOnce = 0;
    // The rewrite takes its snapshot first and then hangs at the gate, so the test decides when
    // each one ends. If two overlapped, mostAtOnce would reach 2.
    auto writer = std::make_shared<services::CsvLogWriter>([&]() -> QCoro::Task<void> {
        ++running;
        mostAtOnce = std::max(mostAtOnce, running);
        // The table as it is when the rewrite starts.
        const int snapshot = table;
        co_await gate.wait();
        written << snapshot;
        --running;
    });

    table = 1;
    // The first request starts a rewrite at once, with snapshot 1. The four in the loop arrive
    // while it runs and merge into one waiting rewrite.
    writer->request();
    for (table = 2; table <= 5; ++table) {
        writer->request();
    }
    table = 6;
    EXPECT_TRUE(writer->isBusy());
    gate.open();
    // The one waiting rewrite starts now and sees the table as it is now.
    EXPECT_EQ(written, QList<int>{1});
    table = 7;
    // This rewrite took its snapshot before table became 7, hence the 6 below, and nothing waits
    // behind it.
    gate.open();
    EXPECT_EQ(written, (QList<int>{1, 6}));
    EXPECT_FALSE(writer->isBusy());
    EXPECT_EQ(mostAtOnce, 1);

    // Leaves one rewrite running with snapshot 7 and one waiting, which stop() must drop.
    writer->request();
    writer->request();
    writer->stop();
    gate.open();
    // Stopping drops the waiting rewrite; the running one ends normally.
    EXPECT_EQ(written, (QList<int>{1, 6, 7}));
    // After stop() a request starts nothing, so the writer stays idle.
    writer->request();
    EXPECT_FALSE(writer->isBusy());
}

}  // namespace
}  // namespace tagbench::test
