// A long session in the real window: the program's main window (offscreen) connected over
// loopback to tagbench-sim, whose field of 500 tags walks through a population of 1,000,000 at
// 20,000 sightings a second, so the table grows by 20,000 rows a second until it holds every tag,
// and then the counts go on rising. A probe timer due every 5 ms measures how late the event loop
// answers while
//   (a) the table grows to 1,000,000 rows,
//   (b) it is full and the counts update,
//   (c) the same, sorted by "Count" (descending) with a filter set,
//   (d) a five-character filter is typed one key at a time (still sorted),
//   (e) the filter is cleared,
//   (f) (a) and (b) again after "Clear", with continuous CSV logging on,
//   (g) the simulator's whole-population rounds: 100,000 tags in the field, one batch every 5 s,
//       sorted by "Count" with a filter,
// and reports the 50th and 99th percentile and the worst lateness, the program's CPU time per
// sighting and its resident memory. Keystrokes, the filter's clear and "Clear" are also timed on
// their own, from the key to the end of the work it scheduled for the next turn of the event
// loop; an export of the full table is probed while it runs; (f) also gives the log file's lag
// behind the table (from a watcher thread that reads every version of the file, its CPU time not
// counted) and the bytes written per minute.
//
// Runs on demand; `--short` (or TAGBENCH_BENCH_SHORT=1) runs 20,000 tags for a few seconds, to
// check that the benchmark itself still works.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "bench_support.h"
#include "rfid/detached_task.h"
#include "services/connection/connection_settings.h"
#include "services/connection/reader_device_connector.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "session_probe.h"
#include "ui/frame/orvanto_app.h"
#include "ui/inventory/inventory_control.h"
#include "ui/inventory/inventory_header_view.h"
#include "ui/inventory/inventory_table.h"
#include "ui/main/main_layout.h"
#include "ui/main_window.h"

namespace {

using namespace tagbench;
using bench::LatenessProbe;

struct Sizes {
    int tags;
    int field;
    int rate;
    int phaseMs;
    int keyGapMs;
    int roundTags;
    int roundPhaseMs;
};

constexpr Sizes kFull{1'000'000, 500, 20'000, 10'000, 300, 100'000, 20'000};
constexpr Sizes kShort{20'000, 500, 20'000, 1'000, 50, 5'000, 1'500};

// Narrows step by step: about 95%, 21%, 1.5%, 0.1% and almost no rows kept.
constexpr char kTypedFilter[] = "a7f3c";
// Keeps about a fifth of the rows.
constexpr char kSortedFilter[] = "e2";

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        // The probe timer wakes the loop at least every 5 ms.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Every sighting merged since the counter was started (or reset), with the time of each batch.
class SightingCounter {
public:
    SightingCounter(services::InventoryNotifier& inventory, const QElapsedTimer& clock)
        : m_clock(clock) {
        QObject::connect(&inventory, &services::InventoryNotifier::batchMerged,
                         [this](int sightings) {
                             m_total += sightings;
                             if (m_keepTimes) {
                                 m_times.push_back({m_clock.nsecsElapsed(), m_total});
                             }
                         });
    }
    qint64 total() const { return m_total; }
    // Starts counting from zero and noting when each total was reached.
    void restart() {
        m_total = 0;
        m_times.clear();
        m_keepTimes = true;
    }
    // When the total first reached `sightings`, or the end of time.
    qint64 reachedNs(qint64 sightings) const {
        const auto at = std::lower_bound(
            m_times.cbegin(), m_times.cend(), sightings,
            [](const std::pair<qint64, qint64>& entry, qint64 s) { return entry.second < s; });
        return at == m_times.cend() ? std::numeric_limits<qint64>::max() : at->first;
    }

private:
    const QElapsedTimer& m_clock;
    qint64 m_total = 0;
    bool m_keepTimes = false;
    std::vector<std::pair<qint64, qint64>> m_times;
};

struct Phase {
    const char* name;
    std::vector<double> lateness;
    double cpuUsPerSighting = 0;
    double rssMb = 0;
    int rows = 0;
    int lines = 0;
    double seconds = 0;
};

void printPhase(const Phase& phase) {
    std::printf("%-44s %6zu %7.2f %7.2f %8.2f %9.2f %7.1f %8d %8d %6.1f\n", phase.name,
                phase.lateness.size(), bench::percentile(phase.lateness, 0.5),
                bench::percentile(phase.lateness, 0.99),
                phase.lateness.empty()
                    ? 0.0
                    : *std::max_element(phase.lateness.begin(), phase.lateness.end()),
                phase.cpuUsPerSighting, phase.rssMb, phase.rows, phase.lines, phase.seconds);
}

struct Session {
    services::InventoryNotifier& inventory;
    ui::InventoryTable& table;
    LatenessProbe& probe;
    SightingCounter& counter;
    // CPU time that is not the program's (the log watcher's).
    std::function<double()> foreignCpu = [] { return 0.0; };
};

// Records the probe, the CPU time and the sightings while `run` runs the phase to its end.
Phase measure(const char* name, Session& s, const std::function<void()>& run) {
    const qint64 sightingsBefore = s.counter.total();
    const double cpuBefore = bench::cpuSeconds() - s.foreignCpu();
    QElapsedTimer clock;
    clock.start();
    s.probe.record();
    run();
    Phase phase{name, s.probe.take()};
    phase.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    const qint64 sightings = s.counter.total() - sightingsBefore;
    const double cpu = bench::cpuSeconds() - s.foreignCpu() - cpuBefore;
    phase.cpuUsPerSighting = sightings > 0 ? cpu * 1e6 / static_cast<double>(sightings) : 0;
    phase.rssMb = bench::statusMb("VmRSS");
    phase.rows = static_cast<int>(s.inventory.results().size());
    phase.lines = s.table.lineCount();
    return phase;
}

// Runs `action`, then returns the milliseconds until the table shows its outcome and the work it
// scheduled for the next turn of the event loop is done.
double timed(
    QObject& context, const std::function<void()>& action,
    const std::function<bool()>& shown = [] { return true; }) {
    QElapsedTimer clock;
    clock.start();
    action();
    // The panel refreshes at most once a frame; a change waits for that refresh.
    waitUntil(shown, 60'000);
    bool settled = false;
    QTimer::singleShot(0, &context, [&settled] { settled = true; });
    waitUntil([&settled] { return settled; }, 60'000);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void typeCharacter(QLineEdit& field, char character) {
    const QString text(QLatin1Char{character});
    const int key = character >= 'a' && character <= 'z' ? Qt::Key_A + (character - 'a')
                                                         : Qt::Key_0 + (character - '0');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&field, &press);
    QApplication::sendEvent(&field, &release);
}

int fail(const char* what) {
    std::fprintf(stderr, "main_window_view_bench: %s\n", what);
    return 1;
}

// A simulator process on a free loopback port.
class Simulator {
public:
    bool start(const QStringList& arguments) {
        m_port = bench::startSimulator(
            m_process,
            QStringList{QStringLiteral("--model"), QStringLiteral("MINNOWG2_V2")} + arguments);
        return m_port > 0;
    }
    int port() const { return m_port; }
    ~Simulator() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    int m_port = 0;
};

bool connectTo(services::ServiceRegistry& services, int port) {
    services::ReaderDeviceConnector& connector = *services.connectionProvider();
    services::ConnectionSettings settings;
    settings.connType = device::ConnectionType::tcp;
    settings.ipAddr = QStringLiteral("127.0.0.1");
    settings.ipPort = port;
    QCoro::waitFor(connector.setConnectionSettings(settings, false));
    QCoro::waitFor(connector.connect());
    // A whole-population round can take a while to come out of a slow table.
    services::InventoryNotifier& inventory = *services.inventoryProvider();
    return waitUntil([&] { return inventory.contInventoryEnabled(); }, 60'000);
}

void disconnect(services::ServiceRegistry& services) {
    services::InventoryNotifier& inventory = *services.inventoryProvider();
    if (inventory.isContInventoryRunning()) {
        QCoro::waitFor(inventory.stopContInventory());
    }
    QCoro::waitFor(services.connectionProvider()->disconnect());
}

// Taps the header of a column so many times: one sorts ascending, two descending, three not.
bool tapHeader(ui::InventoryTable& table, const QString& column, int taps) {
    // The panel shows new columns on its next refresh.
    waitUntil([&] { return table.shownColumnNames().contains(column); }, 5000);
    const auto index = static_cast<int>(table.shownColumnNames().indexOf(column));
    if (index < 0) {
        return false;
    }
    for (int i = 0; i < taps; ++i) {
        emit table.headerView()->sectionClicked(index);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    bool shortRun = qEnvironmentVariableIntValue("TAGBENCH_BENCH_SHORT") != 0;
    for (int i = 1; i < argc; ++i) {
        shortRun = shortRun || QByteArray(argv[i]) == "--short";
    }
    const Sizes sizes = shortRun ? kShort : kFull;
    // Growing takes tags / rate seconds at the simulator's pace; a slow table may take longer.
    const int growTimeoutMs = sizes.tags / sizes.rate * 1000 * 4 + 30'000;

    // The program's documents and settings go to a folder of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());

    QApplication app(argc, argv);
    const double cpuStart = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();

    auto walking = std::make_unique<Simulator>();
    if (!walking->start({QStringLiteral("--tags"), QString::number(sizes.tags),
                         QStringLiteral("--field"), QString::number(sizes.field),
                         QStringLiteral("--rate"), QString::number(sizes.rate)})) {
        return fail("the simulator did not start");
    }

    services::ServiceRegistry services;
    ui::OrvantoApp shell(services, [](services::ServiceRegistry& registry) -> QWidget* {
        return new ui::MainLayout(registry);
    });
    shell.show();
    auto* control = shell.window().findChild<ui::InventoryControl*>();
    if (!control) {
        return fail("the window has no inventory panel");
    }
    QPushButton* clearButton = nullptr;
    for (QPushButton* button : control->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Clear")) {
            clearButton = button;
        }
    }
    if (!clearButton) {
        return fail("the panel has no \"Clear\" button");
    }
    ui::InventoryTable& table = *control->table();
    QLineEdit& filter = *control->filterField();
    services::InventoryNotifier& inventory = *services.inventoryProvider();
    LatenessProbe probe;
    SightingCounter counter(inventory, wall);
    Session session{inventory, table, probe, counter};
    const auto rowsAtLeast = [&](int rows) {
        return [&inventory, rows] { return inventory.results().size() >= rows; };
    };

    if (!connectTo(services, walking->port())) {
        return fail("the window did not connect to the simulator");
    }
    std::vector<Phase> phases;
    bool grown = false;
    QCoro::waitFor(inventory.startContInventory());
    phases.push_back(measure("(a) growing to the full table", session,
                             [&] { grown = waitUntil(rowsAtLeast(sizes.tags), growTimeoutMs); }));
    if (!grown) {
        return fail("the table did not fill");
    }
    phases.push_back(measure("(b) full, counts updating", session, [&] { runFor(sizes.phaseMs); }));

    // The two taps sort the whole table, twice; timed on their own.
    bool countShown = false;
    const double sortMs =
        timed(table, [&] { countShown = tapHeader(table, QStringLiteral("Count"), 2); });
    if (!countShown) {
        return fail("the table shows no \"Count\" column");
    }
    filter.setText(QString::fromLatin1(kSortedFilter));
    phases.push_back(
        measure("(c) by \"Count\" with a filter", session, [&] { runFor(sizes.phaseMs); }));

    filter.clear();
    runFor(sizes.keyGapMs);
    std::vector<double> keys;
    std::vector<int> keptAfterKey;
    phases.push_back(measure("(d) typing a five-character filter", session, [&] {
        for (const char* c = kTypedFilter; *c; ++c) {
            keys.push_back(timed(filter, [&] { typeCharacter(filter, *c); }));
            keptAfterKey.push_back(table.lineCount());
            runFor(sizes.keyGapMs);
        }
    }));
    const QString typed = filter.text();
    double filterClearMs = 0;
    phases.push_back(measure("(e) clearing the filter", session, [&] {
        filterClearMs = timed(filter, [&] { filter.clear(); });
        runFor(sizes.keyGapMs * 3);
    }));
    const int clearedLines = table.lineCount();

    // An export of the full table while the counts go on rising.
    const QString exportPath = home.path() + QStringLiteral("/export.csv");
    bool exported = false;
    const auto exportTask = [&]() -> QCoro::Task<void> {
        co_await inventory.exportToCsv(exportPath, false);
        exported = true;
    };
    phases.push_back(measure("export of the full table", session, [&] {
        rfid::startDetached(exportTask(), QStringLiteral("benchmark export"));
        waitUntil([&] { return exported; }, 600'000);
    }));
    const double exportSeconds = phases.back().seconds;

    tapHeader(table, QStringLiteral("Count"), 1);
    const int rowsBeforeClear = static_cast<int>(inventory.results().size());
    // From the clear on, the table holds exactly the sightings counted.
    counter.restart();
    const double tableClearMs = timed(
        *clearButton, [&] { clearButton->click(); },
        [&] { return table.lineCount() < rowsBeforeClear; });
    const int linesAfterClear = table.lineCount();

    // Continuous logging into the temporary folder, rewritten as batches come.
    const QString logFolder = home.path() + QStringLiteral("/log");
    QDir().mkpath(logFolder);
    QString logPath;
    inventory.setFolderPicker([logFolder](QString, QString) -> QCoro::Task<std::optional<QString>> {
        co_return logFolder;
    });
    inventory.setContLoggingEnabled(true);
    QCoro::waitFor(inventory.startCsvLogging());
    if (!inventory.isContLoggingRunning()) {
        return fail("continuous logging did not start");
    }
    for (int i = 0; i < 1000 && logPath.isEmpty(); ++i) {
        const QStringList files = QDir(logFolder).entryList({QStringLiteral("*.csv")});
        if (!files.isEmpty()) {
            logPath = logFolder + u'/' + files.first();
        } else {
            runFor(5);
        }
    }
    if (logPath.isEmpty()) {
        return fail("continuous logging wrote no file");
    }
    const double writtenBefore = bench::bytesWritten();
    const qint64 loggingStartNs = wall.nsecsElapsed();
    double lagSeconds = 0;
    int logVersions = 0;
    {
        bench::LogWatcher watcher(logPath, wall);
        session.foreignCpu = [&watcher] { return watcher.ownCpuSeconds(); };
        phases.push_back(measure("(f) growing again, logging on", session, [&] {
            grown = waitUntil(rowsAtLeast(sizes.tags), growTimeoutMs);
        }));
        phases.push_back(measure("(f) full, logging on", session, [&] { runFor(sizes.phaseMs); }));
        const qint64 endNs = wall.nsecsElapsed();
        // Just before a version appeared the file held the one before it, which mirrored the table
        // as it was when it reached that version's sightings.
        const std::vector<bench::LogWatcher::Version> versions = watcher.versions();
        logVersions = static_cast<int>(versions.size());
        for (size_t i = 0; i < versions.size(); ++i) {
            const qint64 replacedNs = i + 1 < versions.size() ? versions[i + 1].seenNs : endNs;
            const qint64 mirroredNs =
                std::min(counter.reachedNs(versions[i].sightings), replacedNs);
            lagSeconds = std::max(lagSeconds, static_cast<double>(replacedNs - mirroredNs) / 1e9);
        }
        session.foreignCpu = [] { return 0.0; };
    }
    const double loggingMinutes = static_cast<double>(wall.nsecsElapsed() - loggingStartNs) / 60e9;
    const double megabytesPerMinute =
        (bench::bytesWritten() - writtenBefore) / 1e6 / std::max(1e-9, loggingMinutes);
    inventory.stopCsvLogging(false);
    QCoro::waitFor(inventory.csvLogSettled());
    if (!grown) {
        return fail("the table did not fill again with logging on");
    }
    disconnect(services);
    walking.reset();

    // The simulator's own whole-population rounds.
    Simulator rounds;
    if (!rounds.start({QStringLiteral("--tags"), QString::number(sizes.roundTags),
                       QStringLiteral("--rate"), QString::number(sizes.rate)})) {
        return fail("the second simulator did not start");
    }
    if (!connectTo(services, rounds.port())) {
        return fail("the window did not connect to the second simulator");
    }
    if (!tapHeader(table, QStringLiteral("Count"), 2)) {
        return fail("the table shows no \"Count\" column");
    }
    filter.setText(QString::fromLatin1(kSortedFilter));
    QCoro::waitFor(inventory.startContInventory());
    if (!waitUntil(rowsAtLeast(sizes.roundTags), growTimeoutMs)) {
        return fail("the first whole-population round did not arrive");
    }
    phases.push_back(measure("(g) whole-population rounds, sorted, filter", session,
                             [&] { runFor(sizes.roundPhaseMs); }));
    disconnect(services);

    std::printf(
        "main window against tagbench-sim: %d tags, a field of %d, %d sightings/s, probe every %d "
        "ms%s\n",
        sizes.tags, sizes.field, sizes.rate, LatenessProbe::kProbeMs,
        shortRun ? " (short run)" : "");
    std::printf("%-44s %6s %7s %7s %8s %9s %7s %8s %8s %6s\n", "phase", "probes", "p50 ms",
                "p99 ms", "worst ms", "CPU us/s.", "RSS MB", "rows", "lines", "s");
    for (const Phase& phase : phases) {
        printPhase(phase);
    }
    std::printf("keystrokes \"%s\":", kTypedFilter);
    for (size_t i = 0; i < keys.size(); ++i) {
        std::printf(" %.1f ms (%d lines)", keys[i], keptAfterKey[i]);
    }
    std::printf("\nclearing the filter: %.1f ms (%d lines)\n", filterClearMs, clearedLines);
    std::printf("sorting %d rows by \"Count\" (two taps): %.1f ms\n", sizes.tags, sortMs);
    std::printf("export of %d rows: %.1f s\n", rowsBeforeClear, exportSeconds);
    std::printf("\"Clear\" of %d rows: %.1f ms\n", rowsBeforeClear, tableClearMs);
    std::printf(
        "logging: %d versions of the file seen, lag at most %.1f s, %.1f MB written a "
        "minute\n",
        logVersions, lagSeconds, megabytesPerMinute);
    std::printf("peak RSS %.1f MB; whole run %.1f s wall, %.1f s CPU\n", bench::statusMb("VmHWM"),
                static_cast<double>(wall.elapsed()) / 1000.0, bench::cpuSeconds() - cpuStart);
    if (typed != QLatin1String(kTypedFilter)) {
        return fail("the typed filter did not reach the field");
    }
    if (clearedLines < sizes.tags) {
        return fail("clearing the filter did not show every row");
    }
    // The inventory goes on, so new rows come at once.
    if (linesAfterClear >= rowsBeforeClear) {
        return fail("\"Clear\" left lines in the table");
    }
    return QFileInfo(exportPath).size() > 0 ? 0 : fail("the export wrote nothing");
}
