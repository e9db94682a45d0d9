// Commands on one tag: the row is found by a fresh inventory and selected, the reader is prepared
// for it as the tag operations button does, and the tag operation service does the rest.

#include <functional>

#include "cli_session.h"
#include "commands.h"
#include "rfid/membank.h"
#include "services/inventory/inventory_notifier.h"
#include "services/inventory/tag_operation_preparation.h"
#include "services/service_registry.h"
#include "services/tag_operations/hf_block_range_error.h"
#include "services/tag_operations/hf_tag_operations.h"
#include "services/tag_operations/uhf_tag_operations.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

// The option whose value findTag() looks for: the UHF commands pass --epc to onTag(), the HF ones
// --uid.
const QString kEpcOption = QStringLiteral("--epc");
const QString kUidOption = QStringLiteral("--uid");

// Called by the UHF commands before onTag(), so a wrong bank name ends the command before a
// connection is made.
rfid::Membank bankOption(const Invocation& call) {
    const QString text = call.text(QStringLiteral("--bank"));
    const std::optional<rfid::Membank> bank = rfid::fromDisplayText<rfid::Membank>(text);
    if (!bank) {
        throw UsageError(
            QStringLiteral("--bank needs a bank name such as EPC, TID or User, not \"%1\"")
                .arg(text));
    }
    return *bank;
}

}  // namespace

// Connects, selects the row of the tag and runs `operation` inside the preparation. The
// operation returns the exit status it decided on.
QCoro::Task<int> onTag(CliSession& session, const Invocation& call, const QString& keyOption,
                       std::function<QCoro::Task<int>()> operation) {
    // Each step needs the one before it, and failing to connect or to find the row ends the
    // command with 1 before the reader is prepared.
    const bool connected = co_await session.connect(*call.connection);
    if (!connected) {
        co_return 1;
    }
    services::ServiceRegistry& services = session.services();
    services::InventoryNotifier* inventory = services.inventoryProvider();
    const QString tagKey = call.text(keyOption);
    const rfid::InventoryResultPtr row = co_await session.findTag(tagKey);
    if (!row) {
        co_return 1;
    }
    inventory->selectData(row);

    // Starts as a failure: if the preparation returns without running the operation, the command
    // ends with 1, not 0.
    int status = 1;
    // The preparation takes a task without a result, so the status comes back through this
    // capture. The closure has to outlive the run, because a suspended lambda coroutine reads its
    // captures from the closure object and not from its own frame.
    const std::function<QCoro::Task<void>()> prepared = [&]() -> QCoro::Task<void> {
        status = co_await operation();
    };
    co_await services.tagOperationPreparationProvider()->run(prepared);
    // An operation that ended with 0 does not settle it; the session's own status then decides.
    co_return status != 0 ? status : session.exitStatus();
}

QCoro::Task<int> runUhfRead(CliSession& session, const Invocation& call) {
    const rfid::Membank bank = bankOption(call);
    const int start = call.number(QStringLiteral("--start"));
    const int length = call.number(QStringLiteral("--length"));
    // Capturing by reference holds because this coroutine's frame, with bank, start and length in
    // it, lives until the co_await on onTag() below is over.
    const std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
        services::UhfTagOperations& operations = *session.services().uhfTagOperationsProvider();
        const QStringList data = co_await operations.readUhfTag(bank, start, length);
        for (const QString& text : data) {
            session.output().printLine(text);
        }
        // No data counts as a failed read, and nothing is printed for it here.
        co_return data.isEmpty() ? 1 : 0;
    };
    co_return co_await onTag(session, call, kEpcOption, operation);
}

QCoro::Task<int> runUhfWrite(CliSession& session, const Invocation& call) {
    const rfid::Membank bank = bankOption(call);
    const int start = call.number(QStringLiteral("--start"));
    const QString data = call.hex(QStringLiteral("--data"));
    const std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
        services::UhfTagOperations& operations = *session.services().uhfTagOperationsProvider();
        co_await operations.writeUhfTagData(bank, start, data);
        // Says only that the call came back; onTag() then answers with session.exitStatus().
        co_return 0;
    };
    co_return co_await onTag(session, call, kEpcOption, operation);
}

QCoro::Task<int> runHfRead(CliSession& session, const Invocation& call) {
    const int block = call.number(QStringLiteral("--block"));
    const std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
        services::HfTagOperations& operations = *session.services().hfTagOperationsProvider();
        QString data;
        // Caught inside the operation, so the error ends as a line and status 1 and does not pass
        // through the preparation.
        try {
            data = co_await operations.readHfTag(block);
        } catch (const services::HfBlockRangeError& error) {
            // The window marks the block field instead of showing a notice; here it is a line.
            session.fail(QString::fromUtf8(error.what()));
            co_return 1;
        }
        // An empty result is a failure too, and no blank line is printed for it.
        if (data.isEmpty()) {
            co_return 1;
        }
        session.output().printLine(data);
        co_return 0;
    };
    co_return co_await onTag(session, call, kUidOption, operation);
}

QCoro::Task<int> runHfWrite(CliSession& session, const Invocation& call) {
    const int block = call.number(QStringLiteral("--block"));
    const QString data = call.hex(QStringLiteral("--data"));
    const std::function<QCoro::Task<int>()> operation = [&]() -> QCoro::Task<int> {
        services::HfTagOperations& operations = *session.services().hfTagOperationsProvider();
        co_await operations.writeHfTagData(block, data);
        // As in runUhfWrite(), this 0 leaves the verdict to the session.
        co_return 0;
    };
    co_return co_await onTag(session, call, kUidOption, operation);
}

}  // namespace tagbench::cli
