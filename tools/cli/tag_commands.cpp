// Commands on one tag: the row is found by a fresh inventory and selected, the reader is prepared
// for it as the tag operations button does, and the tag operation service does the rest.

#include <functional>

#include "cli_session.h"
#include "commands.h"
#include "rfid/membank.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/reader_device_connector.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/inventory/inventory_notifier.h"
#include "services/inventory/tag_operation_preparation.h"
#include "services/service_registry.h"
#include "services/tag_operations/hf_block_range_error.h"
#include "services/tag_operations/hf_tag_operations.h"
#include "services/tag_operations/uhf_tag_operations.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

// The tag operation services over the registry's connector, inventory and message services.
UhfTagOperations uhfOperations(ServiceRegistry& services) {
    return UhfTagOperations(*services.connectionProvider(), *services.inventoryProvider(),
                            *services.snackBarProvider());
}

HfTagOperations hfOperations(ServiceRegistry& services) {
    return HfTagOperations(*services.connectionProvider(), *services.inventoryProvider(),
                           *services.snackBarProvider());
}

Membank bankOption(const Invocation& call) {
    const QString text = call.text(QStringLiteral("--bank"));
    const std::optional<Membank> bank = fromDisplayText<Membank>(text);
    if (!bank) {
        throw UsageError(
            QStringLiteral("--bank needs a bank name such as EPC, TID or User, not \"%1\"")
                .arg(text));
    }
    return *bank;
}

// Connects, selects the row of the tag and runs `operation` inside the preparation. The
// operation returns the exit status it decided on.
QCoro::Task<int> onTag(CliSession& session, const Invocation& call, const QString& keyOption,
                       std::function<QCoro::Task<int>()> operation) {
    if (!co_await session.connect(*call.connection)) {
        co_return 1;
    }
    ServiceRegistry& services = session.services();
    InventoryNotifier* inventory = services.inventoryProvider();
    const InventoryResultPtr row = co_await session.findTag(call.text(keyOption));
    if (!row) {
        co_return 1;
    }
    inventory->selectData(row);

    ReaderDeviceConnector* connector = services.connectionProvider();
    ReaderConfigNotifier* config = services.readerConfigProvider();
    TagOperationPreparation preparation(TagOperationPreparation::Services{
        inventory, [connector] { return connector->reader(); },
        [config](std::optional<HfReaderMode> mode) { return config->setHfReaderMode(mode); }});
    int status = 1;
    co_await preparation.run([&]() -> QCoro::Task<void> { status = co_await operation(); });
    co_return status != 0 ? status : session.exitStatus();
}

}  // namespace

QCoro::Task<int> runUhfRead(CliSession& session, const Invocation& call) {
    const Membank bank = bankOption(call);
    const int start = call.number(QStringLiteral("--start"));
    const int length = call.number(QStringLiteral("--length"));
    co_return co_await onTag(session, call, QStringLiteral("--epc"), [&]() -> QCoro::Task<int> {
        UhfTagOperations operations = uhfOperations(session.services());
        const QStringList data = co_await operations.readUhfTag(bank, start, length);
        for (const QString& text : data) {
            session.output().printLine(text);
        }
        co_return data.isEmpty() ? 1 : 0;
    });
}

QCoro::Task<int> runUhfWrite(CliSession& session, const Invocation& call) {
    const Membank bank = bankOption(call);
    const int start = call.number(QStringLiteral("--start"));
    const QString data = call.hex(QStringLiteral("--data"));
    co_return co_await onTag(session, call, QStringLiteral("--epc"), [&]() -> QCoro::Task<int> {
        UhfTagOperations operations = uhfOperations(session.services());
        co_await operations.writeUhfTagData(bank, start, data);
        co_return 0;
    });
}

QCoro::Task<int> runHfRead(CliSession& session, const Invocation& call) {
    const int block = call.number(QStringLiteral("--block"));
    co_return co_await onTag(session, call, QStringLiteral("--uid"), [&]() -> QCoro::Task<int> {
        HfTagOperations operations = hfOperations(session.services());
        QString data;
        try {
            data = co_await operations.readHfTag(block);
        } catch (const HfBlockRangeError& error) {
            // The window marks the block field instead of showing a notice; here it is a line.
            session.fail(QString::fromUtf8(error.what()));
            co_return 1;
        }
        if (data.isEmpty()) {
            co_return 1;
        }
        session.output().printLine(data);
        co_return 0;
    });
}

QCoro::Task<int> runHfWrite(CliSession& session, const Invocation& call) {
    const int block = call.number(QStringLiteral("--block"));
    const QString data = call.hex(QStringLiteral("--data"));
    co_return co_await onTag(session, call, QStringLiteral("--uid"), [&]() -> QCoro::Task<int> {
        HfTagOperations operations = hfOperations(session.services());
        co_await operations.writeHfTagData(block, data);
        co_return 0;
    });
}

}  // namespace tagbench::cli
