/*
 * Finds a setting by its path in the configuration the service holds, checks the new text against
 * that element, and has the service send the change. The lookup, the enabled check and the value
 * check run in this order, and a failure in one ends the coroutine before changeConfigValue() is
 * reached.
 */
#include "setting_writer.h"

#include <optional>

#include "rfid/config_element_group.h"
#include "services/config/reader_config_notifier.h"

namespace tagbench::cli {

namespace {

rfid::ConfigElementPtr byName(const rfid::ConfigElementList& elements, const QString& name) {
    for (const rfid::ConfigElementPtr& element : elements) {
        if (element && element->name == name) {
            return element;
        }
    }
    return nullptr;
}

}  // namespace

QCoro::Task<SettingOutcome> writeSetting(services::ReaderConfigNotifier& config, QString path,
                                         QString value) {
    using Kind = SettingOutcome::Kind;
    // Only the first slash splits the path: "A/B/C" means child "B/C" of group "A".
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString topName = slash < 0 ? path : path.left(slash);
    const QString childName = slash < 0 ? QString() : path.mid(slash + 1);

    // No configuration counts as an empty list, so the lookup then ends as not found.
    const rfid::ConfigElementList elements = config.config().value_or(rfid::ConfigElementList());
    const rfid::ConfigElementPtr written = byName(elements, topName);
    rfid::ConfigElementPtr edited = written;
    rfid::ConfigElementList siblings = elements;
    // For a child, its neighbours in the group replace the top-level list, since both checks below
    // judge an element among its siblings.
    if (written && slash >= 0) {
        const auto* group = dynamic_cast<const rfid::ConfigElementGroup*>(written.get());
        siblings = group ? group->children() : rfid::ConfigElementList();
        edited = group ? group->child(childName) : nullptr;
    }
    if (!edited || (slash < 0 && edited->kind() == rfid::ConfigElement::Kind::group)) {
        co_return SettingOutcome{Kind::unavailable,
                                 QStringLiteral("Setting %1 not found").arg(path)};
    }
    if (!edited->enabledAmong(siblings)) {
        co_return SettingOutcome{Kind::unavailable,
                                 QStringLiteral("Setting %1 cannot be changed now").arg(path)};
    }
    // Checked before anything is sent: a value the element does not take is refused, never
    // turned into something else.
    if (std::optional<QString> error = edited->setCheckedValue(value, siblings)) {
        co_return SettingOutcome{Kind::invalidValue, std::move(*error)};
    }
    // For a child path this is the enclosing group, not the edited child.
    const bool accepted = co_await config.changeConfigValue(written);
    co_return SettingOutcome{accepted ? Kind::written : Kind::refused, QString()};
}

}  // namespace tagbench::cli
