// The real window under a continuous inventory: the program's main window (offscreen) connected
// over loopback to tagbench-sim, which streams 20,000 sightings a second from 100,000 tags on one
// antenna, with continuous CSV logging on. A probe timer due every 5 ms measures how late the event
// loop answers while
//   (a) the sightings stream into 100,000 rows,
//   (b) the same, sorted by "Count" (descending) with a filter set,
//   (c) a five-character filter is typed one key at a time,
//   (d) the filter is cleared,
// and reports the 50th and 99th percentile and the worst lateness, the program's CPU time per
// sighting and its resident memory. Keystrokes and the clear are also timed on their own: from
// the key to the end of the work it scheduled for the next turn of the event loop.
//
// Runs on demand; `--short` (or TAGBENCH_BENCH_SHORT=1) runs 2,000 tags for a few seconds, to
// check that the benchmark itself still works.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "bench_support.h"
#include "services/connection/connection_settings.h"
#include "services/connection/reader_device_connector.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "ui/frame/orvanto_app.h"
#include "ui/inventory/inventory_control.h"
#include "ui/inventory/inventory_header_view.h"
#include "ui/inventory/inventory_table.h"
#include "ui/main/main_layout.h"
#include "ui/main_window.h"

namespace {

using namespace tagbench;

struct Sizes {
    int tags;
    int rate;
    int phaseMs;
    int keyGapMs;
    int fillTimeoutMs;
};

constexpr Sizes kFull{100'000, 20'000, 10'000, 300, 60'000};
constexpr Sizes kShort{2'000, 20'000, 1'500, 100, 10'000};

constexpr int kProbeMs = 5;
// Narrows step by step: about 95%, 21%, 1.5%, 0.1% and almost no rows kept.
constexpr char kTypedFilter[] = "a7f3c";
// Keeps about a fifth of the rows.
constexpr char kSortedFilter[] = "e2";

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A line of /proc/self/status in megabytes.
double statusMb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

// How late each tick of a 5 ms timer came, while recording.
class LatenessProbe {
public:
    LatenessProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kProbeMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }

    void record() {
        m_samples.clear();
        m_samples.reserve(8192);
        m_recording = true;
    }
    std::vector<double> take() {
        m_recording = false;
        return std::move(m_samples);
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        const double late = static_cast<double>(now - m_last) / 1e6 - kProbeMs;
        m_last = now;
        if (m_recording) {
            m_samples.push_back(std::max(0.0, late));
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    bool m_recording = false;
    std::vector<double> m_samples;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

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

qint64 sightingsIn(const services::InventoryNotifier& inventory) {
    qint64 total = 0;
    for (const rfid::InventoryResultPtr& row : inventory.results()) {
        total += row->count;
    }
    return total;
}

struct Phase {
    const char* name;
    std::vector<double> lateness;
    double cpuUsPerSighting = 0;
    double rssMb = 0;
    int rows = 0;
    int lines = 0;
};

void printPhase(const Phase& phase) {
    std::printf(
        "%-46s %6zu %7.2f %7.2f %8.2f %9.2f %7.1f %7d %7d\n", phase.name, phase.lateness.size(),
        percentile(phase.lateness, 0.5), percentile(phase.lateness, 0.99),
        phase.lateness.empty() ? 0.0
                               : *std::max_element(phase.lateness.begin(), phase.lateness.end()),
        phase.cpuUsPerSighting, phase.rssMb, phase.rows, phase.lines);
}

// Runs for `ms` while recording the probe, the CPU time and the sightings.
Phase measure(const char* name, int ms, LatenessProbe& probe,
              const services::InventoryNotifier& inventory, const ui::InventoryTable& table,
              const std::function<void()>& during = {}) {
    const qint64 sightingsBefore = sightingsIn(inventory);
    const double cpuBefore = cpuSeconds();
    probe.record();
    if (during) {
        during();
    }
    runFor(ms);
    Phase phase{name, probe.take()};
    const qint64 sightings = sightingsIn(inventory) - sightingsBefore;
    phase.cpuUsPerSighting =
        sightings > 0 ? (cpuSeconds() - cpuBefore) * 1e6 / static_cast<double>(sightings) : 0;
    phase.rssMb = statusMb("VmRSS");
    phase.rows = static_cast<int>(inventory.results().size());
    phase.lines = table.lineCount();
    return phase;
}

// One key into the field as the operator types it; returns the milliseconds from the key to the
// end of what it scheduled for the next turn of the event loop.
double keystroke(QLineEdit& field, const std::function<void()>& key) {
    QElapsedTimer clock;
    clock.start();
    key();
    bool settled = false;
    QTimer::singleShot(0, &field, [&settled] { settled = true; });
    waitUntil([&settled] { return settled; }, 10'000);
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

    // The program's documents and settings go to a folder of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());

    QApplication app(argc, argv);
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();

    QProcess sim;
    const int port = bench::startSimulator(
        sim, {QStringLiteral("--model"), QStringLiteral("MINNOWG2_V2"), QStringLiteral("--tags"),
              QString::number(sizes.tags), QStringLiteral("--rate"), QString::number(sizes.rate)});
    if (port == 0) {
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
    ui::InventoryTable& table = *control->table();
    QLineEdit& filter = *control->filterField();
    services::InventoryNotifier& inventory = *services.inventoryProvider();
    LatenessProbe probe;

    services::ReaderDeviceConnector& connector = *services.connectionProvider();
    services::ConnectionSettings settings;
    settings.connType = device::ConnectionType::tcp;
    settings.ipAddr = QStringLiteral("127.0.0.1");
    settings.ipPort = port;
    QCoro::waitFor(connector.setConnectionSettings(settings, false));
    QCoro::waitFor(connector.connect());
    if (!waitUntil([&] { return inventory.contInventoryEnabled(); }, 10'000)) {
        return fail("the window did not connect to the simulator");
    }

    // Continuous logging into the temporary folder, rewritten after every batch.
    const QString logFolder = home.path() + QStringLiteral("/log");
    QDir().mkpath(logFolder);
    inventory.setFolderPicker([logFolder](QString, QString) -> QCoro::Task<std::optional<QString>> {
        co_return logFolder;
    });
    inventory.setContLoggingEnabled(true);
    QCoro::waitFor(inventory.startCsvLogging());
    if (!inventory.isContLoggingRunning()) {
        return fail("continuous logging did not start");
    }

    QCoro::waitFor(inventory.startContInventory());
    QElapsedTimer fill;
    fill.start();
    if (!waitUntil([&] { return inventory.results().size() >= sizes.tags; }, sizes.fillTimeoutMs)) {
        return fail("the table did not fill");
    }
    const double fillSeconds = static_cast<double>(fill.elapsed()) / 1000.0;

    std::vector<Phase> phases;
    phases.push_back(measure("(a) streaming, logging on", sizes.phaseMs, probe, inventory, table));

    const int count = static_cast<int>(table.shownColumnNames().indexOf(QStringLiteral("Count")));
    if (count < 0) {
        return fail("the table shows no \"Count\" column");
    }
    // Two taps: ascending, then descending (the most seen tags on top).
    emit table.headerView()->sectionClicked(count);
    emit table.headerView()->sectionClicked(count);
    filter.setText(QString::fromLatin1(kSortedFilter));
    phases.push_back(measure("(b) streaming, by \"Count\" with a filter", sizes.phaseMs, probe,
                             inventory, table));

    filter.clear();
    runFor(sizes.keyGapMs);
    std::vector<double> keys;
    std::vector<int> keptAfterKey;
    QString typed;
    phases.push_back(
        measure("(c) typing a five-character filter", sizes.keyGapMs, probe, inventory, table, [&] {
            for (const char* c = kTypedFilter; *c; ++c) {
                keys.push_back(keystroke(filter, [&] { typeCharacter(filter, *c); }));
                keptAfterKey.push_back(table.lineCount());
                runFor(sizes.keyGapMs);
            }
            typed = filter.text();
        }));
    double clearMs = 0;
    phases.push_back(measure("(d) clearing the filter", sizes.keyGapMs * 3, probe, inventory, table,
                             [&] { clearMs = keystroke(filter, [&] { filter.clear(); }); }));
    const int clearedLines = table.lineCount();

    inventory.stopCsvLogging(false);
    QCoro::waitFor(inventory.stopContInventory());
    QCoro::waitFor(inventory.csvLogSettled());
    QCoro::waitFor(connector.disconnect());
    sim.kill();
    sim.waitForFinished(5000);

    std::printf(
        "main window against tagbench-sim: %d tags at %d sightings/s, probe every %d ms%s\n",
        sizes.tags, sizes.rate, kProbeMs, shortRun ? " (short run)" : "");
    std::printf("table filled in %.1f s\n", fillSeconds);
    std::printf("%-46s %6s %7s %7s %8s %9s %7s %7s %7s\n", "phase", "probes", "p50 ms", "p99 ms",
                "worst ms", "CPU us/s.", "RSS MB", "rows", "lines");
    for (const Phase& phase : phases) {
        printPhase(phase);
    }
    std::printf("keystrokes \"%s\":", kTypedFilter);
    for (size_t i = 0; i < keys.size(); ++i) {
        std::printf(" %.1f ms (%d lines)", keys[i], keptAfterKey[i]);
    }
    std::printf("\nclearing the filter: %.1f ms (%d lines)\n", clearMs, clearedLines);
    std::printf("peak RSS %.1f MB; whole run %.1f s wall, %.1f s CPU\n", statusMb("VmHWM"),
                static_cast<double>(wall.elapsed()) / 1000.0, cpuSeconds() - cpuStart);
    if (typed != QLatin1String(kTypedFilter)) {
        return fail("the typed filter did not reach the field");
    }
    return clearedLines == sizes.tags ? 0 : fail("clearing the filter did not show every row");
}
