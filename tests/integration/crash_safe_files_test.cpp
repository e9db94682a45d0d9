// The files the program writes survive its sudden death and a full disk: the program is killed
// with SIGKILL at random moments while continuous logging rewrites the CSV log under a stream of
// 5,000 sightings per second and the connection settings are saved over and over; every file left
// behind is a complete earlier version. On a full disk the operator is told and the previous
// files stay as they were.
//
// The program under test is this test binary itself, started again with a child case that runs
// the program's services (as the desktop program wires them) until it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <random>

#include <qcoro/qcorotask.h>

#include "integration/services_sim_fixture.h"
#include "rfid/detached_task.h"
#include "services/connection/default_device_connector.h"
#include "services/frame/application_directory_notifier.h"

namespace tagbench::test {
namespace {

constexpr const char* kChildCase = "CrashSafeFilesChild.DISABLED_LogsAndSavesUntilKilled";
constexpr int kKills = 50;

// The two settings the child saves in turn.
const services::ConnectionSettings kFirstSettings{
    device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), 10001, std::nullopt, 115200};
const services::ConnectionSettings kSecondSettings{device::ConnectionType::serial, std::nullopt,
                                                   std::nullopt, QStringLiteral("/dev/ttyUSB0"),
                                                   115200};

// Why a CSV log is not a complete table of the default columns, or an empty text.
QString csvFault(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot be read");
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.first() != QStringLiteral("EPC,Timestamp,Last Antenna,Count")) {
        return QStringLiteral("header is \"%1\"").arg(lines.first().left(80));
    }
    static const QRegularExpression row(
        QStringLiteral("^[0-9A-Fa-f]+,\\d+/\\d+/\\d{4} \\d\\d:\\d\\d:\\d\\d,\\d+,[1-9]\\d*$"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Only a table without rows ends with a line end.
        const bool emptyTable = lines.size() == 2 && lines[1].isEmpty();
        if (!emptyTable && !row.match(lines[i]).hasMatch()) {
            return QStringLiteral("line %1 is \"%2\"").arg(i + 1).arg(lines[i].left(80));
        }
    }
    return {};
}

// Runs the child case with its environment; returns the settings file path it reports once it
// is ready, or an empty text when it does not get ready.
QString startChild(QProcess& child, const QString& home, quint16 port, const QString& mode,
                   const QString& wrapper = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("TAGBENCH_CHILD_PORT"), QString::number(port));
    env.insert(QStringLiteral("TAGBENCH_CHILD_MODE"), mode);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=") + QLatin1String(kChildCase)};
    if (wrapper.isEmpty()) {
        child.start(QCoreApplication::applicationFilePath(), arguments);
    } else {
        // The wrapper gets the program and its arguments as its own.
        child.start(QStringLiteral("/bin/sh"),
                    QStringList{QStringLiteral("-c"), wrapper, QStringLiteral("child"),
                                QCoreApplication::applicationFilePath()} +
                        arguments);
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000 && child.state() != QProcess::NotRunning) {
        if (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine().trimmed());
            if (line.startsWith(QStringLiteral("ready "))) {
                return line.mid(6);
            }
            continue;
        }
        child.waitForReadyRead(100);
    }
    return {};
}

TEST(CrashSafeFiles, KilledAtRandomMomentsLeavesOnlyCompleteFiles) {
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--rate", "5000", "--tags", "2000"}));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString logs = home.path() + QStringLiteral("/Documents");
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 400);
    int logsSeen = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(testing::Message() << "kill " << kill << ", seed " << seed);
        QProcess child;
        const QString settingsPath =
            startChild(child, home.path(), sim.port(), QStringLiteral("log"));
        ASSERT_FALSE(settingsPath.isEmpty());
        // The random moment itself is the point of the wait: there is nothing to await.
        QThread::msleep(static_cast<unsigned long>(moment(random)));
        ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGKILL), 0);
        ASSERT_TRUE(child.waitForFinished(5000));

        const QFileInfoList files =
            QDir(logs).entryInfoList({QStringLiteral("*.csv")}, QDir::Files);
        for (const QFileInfo& file : files) {
            EXPECT_EQ(csvFault(file.filePath()), QString()) << file.fileName().toStdString();
        }
        logsSeen = std::max(logsSeen, int(files.size()));
        QFile settings(settingsPath);
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray text = settings.readAll();
        EXPECT_TRUE(text == kFirstSettings.toJsonText() || text == kSecondSettings.toJsonText())
            << text.left(200).toStdString();
    }
    EXPECT_GT(logsSeen, 0);
}

TEST(CrashSafeFiles, AFullDiskIsReportedAndKeepsThePreviousFiles) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start({"--rate", "5000", "--tags", "2000"}));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess child;
    // A private mount of 32 KiB over the home folder: the log outgrows it within a second.
    const QString wrapper = QStringLiteral(
        "exec unshare -m sh -c 'mount -t tmpfs -o size=32k tmpfs \"$HOME\" && exec \"$@\"' child "
        "\"$@\"");
    ASSERT_FALSE(
        startChild(child, home.path(), sim.port(), QStringLiteral("full"), wrapper).isEmpty());
    ASSERT_TRUE(child.waitForFinished(20000));
    const QString report = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    EXPECT_EQ(child.exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("full disk handled"))) << report.toStdString();
}

// ---- The child: the program's services, logging and saving until they are stopped. ----

TEST(CrashSafeFilesChild, DISABLED_LogsAndSavesUntilKilled) {
    const QString mode = qEnvironmentVariable("TAGBENCH_CHILD_MODE");
    services::ServiceRegistry registry;
    RecordingMessageArea messages{*registry.snackBarProvider()};
    services::InventoryNotifier& inventory = *registry.inventoryProvider();
    services::ReaderDeviceConnector& connector = *registry.connectionProvider();
    const auto waitUntil = [&inventory](const std::function<bool()>& condition, int timeoutMs) {
        QSignalSpy changes(&inventory, &services::InventoryNotifier::changed);
        const QDeadlineTimer deadline(timeoutMs);
        while (!condition() && !deadline.hasExpired()) {
            changes.wait(50);
        }
        return condition();
    };

    const QString documents = QDir::homePath() + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(documents));
    inventory.setFolderPicker([documents](QString, QString) -> QCoro::Task<std::optional<QString>> {
        co_return documents;
    });
    // A second connector of the program's kind that only ever saves its settings.
    services::ReaderDeviceConnector saver{
        {registry.snackBarProvider(), registry.applicationDirectoryProvider(),
         registry.deviceInfoProvider(), nullptr},
        {},
        [](const services::ConnectionSettings&) -> std::shared_ptr<device::CommInterface> {
            return nullptr;
        }};
    QCoro::waitFor(saver.setConnectionSettings(kFirstSettings));
    const QString settingsPath = registry.applicationDirectoryProvider()->applicationDirectory() +
                                 QLatin1String(services::DefaultDeviceConnector::settingsFileName);

    const auto port = static_cast<quint16>(qEnvironmentVariableIntValue("TAGBENCH_CHILD_PORT"));
    QCoro::waitFor(connector.setConnectionSettings(
        {device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), port, std::nullopt, 115200},
        false));
    QCoro::waitFor(connector.connect());
    ASSERT_TRUE(waitUntil([&inventory] { return inventory.inventoryEnabled(); }, 10000));
    QCoro::waitFor(inventory.startCsvLogging());
    QCoro::waitFor(inventory.startContInventory());
    ASSERT_TRUE(inventory.isContInventoryRunning());

    bool second = false;
    QTimer saving;
    QObject::connect(&saving, &QTimer::timeout, [&] {
        second = !second;
        rfid::startDetached(saver.setConnectionSettings(second ? kSecondSettings : kFirstSettings),
                            QStringLiteral("saving settings"));
    });
    saving.start(5);
    std::fputs(qPrintable(QStringLiteral("ready ") + settingsPath + u'\n'), stdout);
    std::fflush(stdout);

    if (mode != QStringLiteral("full")) {
        // Runs until killed; the limit only ends a child whose parent has gone.
        waitUntil([] { return false; }, 60000);
        return;
    }
    const QString stopped = QStringLiteral("Could not export data to csv. Stopping logging.");
    ASSERT_TRUE(waitUntil([&] { return messages.errorTexts().contains(stopped); }, 10000))
        << messages.errorTexts().join(" | ").toStdString();
    saving.stop();
    EXPECT_FALSE(inventory.isContLoggingRunning());
    QCoro::waitFor(inventory.csvLogSettled());
    const QFileInfoList files =
        QDir(documents).entryInfoList({QStringLiteral("*.csv")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(csvFault(files.first().filePath()), QString());
    // A settings save on the full disk fails and leaves the last saved file.
    QFile file(settingsPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QFile filler(QDir::homePath() + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, 'x')) == 4096) {
    }
    QCoro::waitFor(saver.setConnectionSettings(
        before == kFirstSettings.toJsonText() ? kSecondSettings : kFirstSettings));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    QCoro::waitFor(inventory.stopContInventory());
    QCoro::waitFor(connector.disconnect());
    if (!testing::Test::HasFailure()) {
        std::fputs("full disk handled\n", stdout);
    }
}

}  // namespace
}  // namespace tagbench::test
