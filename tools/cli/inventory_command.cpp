// inventory: one of the inventory service's runs, then its merged table.

#include <QFileInfo>
#include <QTimer>
#include <array>
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "cli_session.h"
#include "commands.h"
#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

using Action = QCoro::Task<void> (services::InventoryNotifier::*)();

// The service's operations for one kind of inventory; a kind without continuous operations
// cannot run continuously.
struct InventoryKind {
    // Null marks the kind used when no kind option is given; chosenKind also reads a non-null flag
    // as "already chosen".
    const char* flag;
    Action single;
    Action start;
    // Set together with start or left null together with it: runInventory tests only start before
    // it later calls stop.
    Action stop;
};

// The entry without a flag has to stay first, because chosenKind takes the front entry as its
// default.
constexpr std::array kKinds{
    InventoryKind{nullptr, &services::InventoryNotifier::inventory,
                  &services::InventoryNotifier::startContInventory,
                  &services::InventoryNotifier::stopContInventory},
    InventoryKind{"--mux", &services::InventoryNotifier::muxInventory,
                  &services::InventoryNotifier::startContMuxInventory,
                  &services::InventoryNotifier::stopContMuxInventory},
    InventoryKind{"--report", &services::InventoryNotifier::inventoryReport, nullptr, nullptr},
};

// Starts from the default kind and replaces it with the one whose flag is present. With --mux and
// --report both given, --mux is chosen first, and the pass for --report then finds a chosen flag
// and throws.
const InventoryKind& chosenKind(const Invocation& call) {
    const InventoryKind* chosen = &kKinds.front();
    for (const InventoryKind& kind : kKinds) {
        if (!kind.flag || !call.has(QLatin1String(kind.flag))) {
            continue;
        }
        if (chosen->flag) {
            throw UsageError(QStringLiteral("Give only one of --mux and --report"));
        }
        chosen = &kind;
    }
    return *chosen;
}

}  // namespace

QCoro::Task<int> runInventory(CliSession& session, const Invocation& call) {
    const InventoryKind& kind = chosenKind(call);
    const bool continuous = call.has(QStringLiteral("--continuous"));
    const int seconds = continuous ? call.number(QStringLiteral("--continuous"), 1) : 0;
    if (continuous && !kind.start) {
        throw UsageError(
            QStringLiteral("%1 cannot run continuously").arg(QLatin1String(kind.flag)));
    }

    const bool connected = co_await session.connect(*call.connection);
    if (!connected) {
        co_return 1;
    }
    services::InventoryNotifier* inventory = session.services().inventoryProvider();
    // Export never asks for a folder here: the file is named on the command line.
    inventory->setFolderPicker(
        [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });

    if (continuous) {
        co_await (inventory->*kind.start)();
        if (session.exitStatus() == 0) {
            co_await QCoro::sleepFor(std::chrono::seconds(seconds));
            co_await (inventory->*kind.stop)();
        }
    } else {
        co_await (inventory->*kind.single)();
    }

    for (const rfid::InventoryResultPtr& row : inventory->results()) {
        session.output().print(rowJson(*row));
    }
    if (call.has(QStringLiteral("--csv"))) {
        // The operator named this file: a symlink there is followed, as a shell would. (The
        // writer itself never writes through a symlink, for the names the program makes up.)
        QString path = call.text(QStringLiteral("--csv"));
        if (const QFileInfo named(path); named.isSymLink()) {
            path = named.canonicalFilePath().isEmpty() ? named.symLinkTarget()
                                                       : named.canonicalFilePath();
        }
        co_await inventory->exportToCsv(path);
    }
    co_return session.exitStatus();
}

}  // namespace tagbench::cli
