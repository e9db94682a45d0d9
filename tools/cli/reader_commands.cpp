// Commands about the reader itself: who it is and how it is configured.

#include "cli_session.h"
#include "commands.h"
#include "json_output.h"
#include "services/config/reader_config_notifier.h"
#include "services/service_registry.h"
#include "setting_writer.h"
#include "usage_error.h"

namespace tagbench::cli {

// Both parameters are references, which the coroutine does not copy, so the caller must keep
// session and call alive until the task ends. call.connection must be set, as it is dereferenced
// at once.
QCoro::Task<int> runIdentify(CliSession& session, const Invocation& call) {
    const bool connected = co_await session.connect(*call.connection);
    if (!connected) {
        co_return 1;
    }
    session.output().print(session.deviceDescription());
    co_return session.exitStatus();
}

// A failed connection gives 1 and prints no settings; otherwise the session decides the status
// after printing.
QCoro::Task<int> runSettings(CliSession& session, const Invocation& call) {
    const bool connected = co_await session.connect(*call.connection);
    if (!connected) {
        co_return 1;
    }
    session.output().print(configJson(session.services().readerConfigProvider()->config()));
    co_return session.exitStatus();
}

QCoro::Task<int> runSet(CliSession& session, const Invocation& call) {
    const bool connected = co_await session.connect(*call.connection);
    if (!connected) {
        co_return 1;
    }
    const SettingOutcome outcome = co_await writeSetting(
        *session.services().readerConfigProvider(), call.positionals.at(0), call.positionals.at(1));
    // Only written leaves the status to the session. refused and unavailable both give 1, but only
    // unavailable hands its text to the session here; invalidValue leaves by exception.
    switch (outcome.kind) {
        case SettingOutcome::Kind::written:
            co_return session.exitStatus();
        case SettingOutcome::Kind::refused:
            co_return 1;
        case SettingOutcome::Kind::unavailable:
            session.fail(outcome.text);
            co_return 1;
        case SettingOutcome::Kind::invalidValue:
            throw UsageError(outcome.text);
    }
    // Reached only by a kind outside the four above, which all return or throw.
    co_return 1;
}

}  // namespace tagbench::cli
