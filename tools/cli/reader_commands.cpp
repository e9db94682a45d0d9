// Commands about the reader itself: who it is and how it is configured.

#include <exception>

#include "cli_session.h"
#include "commands.h"
#include "reader/models/reader_catalogue.h"
#include "rfid/config_element_group.h"
#include "services/config/reader_config_notifier.h"
#include "services/connection/device_info_notifier.h"
#include "services/service_registry.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

ConfigElementPtr byName(const ConfigElementList& elements, const QString& name) {
    for (const ConfigElementPtr& element : elements) {
        if (element && element->name == name) {
            return element;
        }
    }
    return nullptr;
}

QString exceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

QCoro::Task<int> runIdentify(CliSession& session, const Invocation& call) {
    const bool connected = co_await session.connect(*call.connection);
    if (!connected) {
        co_return 1;
    }
    const DeviceInfo& info = session.services().deviceInfoProvider()->deviceInfo();
    const ReaderModel* model = findReaderModel(info.hardwareName.value_or(QString()).toUpper());
    const std::optional<QString> readerClass =
        model ? std::optional<QString>(QString::fromLatin1(model->className.data(),
                                                           qsizetype(model->className.size())))
              : std::nullopt;
    session.output().print(deviceJson(info, session.serialNumber(), readerClass));
    co_return session.exitStatus();
}

QCoro::Task<int> runSettings(CliSession& session, const Invocation& call) {
    const bool connected = co_await session.connect(*call.connection);
    if (!connected) {
        co_return 1;
    }
    const std::optional<ConfigElementList> config =
        session.services().readerConfigProvider()->config();
    nlohmann::ordered_json elements = nlohmann::ordered_json::array();
    for (const ConfigElementPtr& element : config.value_or(ConfigElementList())) {
        elements.push_back(element->toJson());
    }
    session.output().print(elements);
    co_return session.exitStatus();
}

QCoro::Task<int> runSet(CliSession& session, const Invocation& call) {
    const QString path = call.positionals.at(0);
    const QString value = call.positionals.at(1);
    // "Group/Child": the child is edited and the whole group is written, as one command.
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString topName = slash < 0 ? path : path.left(slash);
    const QString childName = slash < 0 ? QString() : path.mid(slash + 1);

    const bool connected = co_await session.connect(*call.connection);
    if (!connected) {
        co_return 1;
    }
    ReaderConfigNotifier* config = session.services().readerConfigProvider();
    const ConfigElementList elements = config->config().value_or(ConfigElementList());
    const ConfigElementPtr written = byName(elements, topName);
    ConfigElementPtr edited = written;
    ConfigElementList siblings = elements;
    if (written && slash >= 0) {
        const auto* group = dynamic_cast<const ConfigElementGroup*>(written.get());
        siblings = group ? group->children() : ConfigElementList();
        edited = group ? group->child(childName) : nullptr;
    }
    if (!edited || (slash < 0 && edited->kind() == ConfigElement::Kind::group)) {
        session.fail(QStringLiteral("Setting %1 not found").arg(path));
        co_return 1;
    }
    if (!edited->enabledAmong(siblings)) {
        session.fail(QStringLiteral("Setting %1 cannot be changed now").arg(path));
        co_return 1;
    }
    try {
        edited->setValueByString(value);
    } catch (...) {
        throw UsageError(QStringLiteral("Invalid value \"%1\" for %2: %3")
                             .arg(value, path, exceptionText(std::current_exception())));
    }
    const bool accepted = co_await config->changeConfigValue(written);
    co_return accepted ? session.exitStatus() : 1;
}

}  // namespace tagbench::cli
