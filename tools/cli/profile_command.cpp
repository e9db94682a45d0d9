// Reader profiles: the connected reader's settings saved to a file, or a file's settings loaded
// onto a reader of the same model.

#include "cli_session.h"
#include "commands.h"
#include "services/config/reader_config_notifier.h"
#include "services/config/reader_profile.h"
#include "services/connection/device_info_notifier.h"
#include "services/service_registry.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

// Takes the settings and device data the services already hold and writes them to the path. The
// profile is printed only after the file was written, so printed output means there is a file.
QCoro::Task<int> saveProfile(CliSession& session, const QString& path) {
    const std::optional<rfid::ConfigElementList> elements =
        session.services().readerConfigProvider()->config();
    // Without settings there is no file at all, rather than an empty profile.
    if (!elements) {
        session.fail(QStringLiteral("The reader has no settings to save"));
        co_return 1;
    }
    const services::ReaderProfile profile = services::ReaderProfile::capture(
        session.services().deviceInfoProvider()->deviceInfo(), *elements);
    try {
        profile.writeFile(path);
    } catch (const services::ReaderProfileError& e) {
        session.fail(e.message());
        co_return 1;
    }
    session.output().print(profile.toJson());
    co_return session.exitStatus();
}

// Plans first and writes afterwards: an unreadable file or a plan that fails ends here before a
// setting is touched. The path is a reference to a local of runProfile, which stays alive because
// runProfile awaits this task.
QCoro::Task<int> loadProfile(CliSession& session, const QString& path) {
    services::ReaderConfigNotifier* config = session.services().readerConfigProvider();
    // A reader that told no hardware name is passed to the planning as an empty model.
    const QString model =
        session.services().deviceInfoProvider()->deviceInfo().hardwareName.value_or(QString());
    services::ProfilePlan plan;
    try {
        plan = services::planProfile(services::ReaderProfile::readFile(path), model,
                                     config->config().value_or(rfid::ConfigElementList()));
    } catch (const services::ReaderProfileError& e) {
        session.fail(e.message());
        co_return 1;
    }
    // The differences first, one line each, then the writes.
    for (const services::ProfileDifference& difference : plan.differences) {
        nlohmann::ordered_json line = nlohmann::ordered_json::object();
        line["name"] = difference.name.toStdString();
        line["current"] = difference.current.toStdString();
        line["profile"] = difference.profile.toStdString();
        session.output().print(line);
    }
    // Kept in a local so that it lives in this coroutine's frame for as long as applyProfile may
    // call it.
    const services::WriteConfigElement writeElement = [config](rfid::ConfigElementPtr element) {
        return config->changeConfigValue(element);
    };
    // Holds a value when a write failed, which alone makes the exit status 1.
    const std::optional<QString> failed = co_await services::applyProfile(plan, writeElement);
    // A refused write has shown its own message.
    co_return failed ? 1 : session.exitStatus();
}

}  // namespace

// Needs both positionals, action then path, since at() does not tolerate a missing one, and a
// connection that is set. The action is checked before connecting, so a misspelt one costs no
// contact with the reader.
QCoro::Task<int> runProfile(CliSession& session, const Invocation& call) {
    const QString action = call.positionals.at(0);
    const QString path = call.positionals.at(1);
    if (action != QLatin1String("save") && action != QLatin1String("load")) {
        throw UsageError(
            QStringLiteral("Unknown profile action \"%1\" (save or load)").arg(action));
    }
    const bool connected = co_await session.connect(*call.connection);
    if (!connected) {
        co_return 1;
    }
    if (action == QLatin1String("save")) {
        co_return co_await saveProfile(session, path);
    }
    co_return co_await loadProfile(session, path);
}

}  // namespace tagbench::cli
