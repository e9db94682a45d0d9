// The desktop program as the soak run drives it: the main window with its live table, connected to
// the reader named by TAGBENCH_SOAK_PORT, a continuous inventory with CSV logging for
// TAGBENCH_SOAK_SECONDS. Run by scripts/soak.sh, which samples its memory and CPU; disabled in the
// test suite.
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include "services/connection/reader_device_connector.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "support/recording_message_area.h"
#include "ui/frame/orvanto_app.h"
#include "ui/main/main_layout.h"

namespace tagbench {
namespace {

TEST(Soak, DISABLED_ContinuousInventoryWithLoggingInTheMainWindow) {
    // An unset or non-numeric variable yields 0, which the two assertions below turn into an
    // immediate failure.
    const auto port = static_cast<quint16>(qEnvironmentVariableIntValue("TAGBENCH_SOAK_PORT"));
    const int seconds = qEnvironmentVariableIntValue("TAGBENCH_SOAK_SECONDS");
    ASSERT_GT(port, 0);
    ASSERT_GT(seconds, 0);
    services::ServiceRegistry services;
    // In place before the window is built, so errors reported during startup are part of the final
    // check too.
    test::RecordingMessageArea messages{*services.snackBarProvider()};
    ui::OrvantoApp app(services, [](services::ServiceRegistry& registry) -> QWidget* {
        return new ui::MainLayout(registry);
    });
    app.show();
    services::InventoryNotifier& inventory = *services.inventoryProvider();
    services::ReaderDeviceConnector& connector = *services.connectionProvider();
    const QString folder = QDir::homePath() + QStringLiteral("/soak-logs");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Answers the folder question directly, so starting the log needs no operator.
    inventory.setFolderPicker(
        [folder](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return folder; });
    // Runs the event loop until done() holds or the time is up. Each wait ends at a change or
    // after 100 ms, so the condition is rechecked at least that often and the deadline can be
    // overrun by about one such step.
    const auto runFor = [&inventory](const std::function<bool()>& done, qint64 ms) {
        QSignalSpy changes(&inventory, &services::InventoryNotifier::changed);
        const QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired()) {
            changes.wait(100);
        }
        return done();
    };

    QCoro::waitFor(connector.setConnectionSettings(
        {device::ConnectionType::tcp, QStringLiteral("127.0.0.1"), port, std::nullopt, 115200},
        false));
    QCoro::waitFor(connector.connect());
    // Connecting may finish before continuous inventory is available, so it gets up to ten
    // seconds.
    ASSERT_TRUE(runFor([&] { return inventory.contInventoryEnabled(); }, 10000));
    // Logging starts first, so that it is already on when the first rows arrive.
    QCoro::waitFor(inventory.startCsvLogging());
    QCoro::waitFor(inventory.startContInventory());
    std::fputs("soak running\n", stdout);
    // Output to a pipe or file is buffered in blocks; without the flush this line might not appear
    // until much later.
    std::fflush(stdout);

    // The condition is never true, so this lasts the full time. Widening before the multiplication
    // avoids int overflow from 2147484 seconds upwards.
    runFor([] { return false; }, qint64(seconds) * 1000);

    // Neither may have stopped by itself during the run.
    EXPECT_TRUE(inventory.isContInventoryRunning());
    EXPECT_TRUE(inventory.isContLoggingRunning());
    // Rows stop first, then the log is closed and awaited, and only after that does the reader
    // disconnect.
    QCoro::waitFor(inventory.stopContInventory());
    inventory.stopCsvLogging();
    QCoro::waitFor(inventory.csvLogSettled());
    std::printf("rows %lld, errors: %s\n", static_cast<long long>(inventory.results().size()),
                qPrintable(messages.errorTexts().join(QStringLiteral(" | "))));
    EXPECT_EQ(messages.errorTexts(), QStringList());
    QCoro::waitFor(connector.disconnect());
}

}  // namespace
}  // namespace tagbench
