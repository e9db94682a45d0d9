/*
 * Saves a reader's configuration as a JSON profile and works out what loading one would change. On
 * the way out, capture turns elements into nested name and text values, which toJson and writeFile
 * store; on the way back, readFile and fromFileText share parseProfile, which rebuilds the same
 * values. planProfile then tries them on copies of the reader's elements, so a profile that does
 * not fit is refused before anything is sent. Its plan goes to applyProfile, which writes through
 * a callback.
 */
#include "services/config/reader_profile.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

#include "rfid/bounded_json.h"
#include "rfid/config_element_group.h"

namespace tagbench::services {

namespace {

// Written by toJson and compared for equality in parseProfile, so after a change to either
// constant, files saved with the old value are refused.
constexpr const char* kFormat = "tagbench-reader-profile";
constexpr int kVersion = 1;

using Json = nlohmann::ordered_json;

// Recurses into groups. A value without text marks a group, and the JSON and planProfile rely on
// that to tell the two kinds apart; a group with no child values still gives an empty list.
ReaderProfile::Value captureValue(const rfid::ConfigElement& element) {
    ReaderProfile::Value value{element.name, std::nullopt, {}};
    if (const auto* group = dynamic_cast<const rfid::ConfigElementGroup*>(&element)) {
        for (const rfid::ConfigElementPtr& child : group->children()) {
            if (child && child->hasValue()) {
                value.children.append(captureValue(*child));
            }
        }
    } else {
        value.text = element.valueText();
    }
    return value;
}

Json valueJson(const ReaderProfile::Value& value) {
    Json json = Json::object();
    json["name"] = value.name.toStdString();
    if (value.text) {
        json["value"] = value.text->toStdString();
    } else {
        // Written even when empty, since valueFromJson takes an entry without a children array for
        // a plain setting and demands a "value".
        Json children = Json::array();
        for (const ReaderProfile::Value& child : value.children) {
            children.push_back(valueJson(child));
        }
        json["children"] = children;
    }
    return json;
}

// A key of the wrong type gets the same error as a missing one: "value": 4 is refused, "value":
// "4" is taken.
QString jsonText(const Json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) {
        throw ReaderProfileError(QStringLiteral("The profile file is damaged: \"%1\" is missing")
                                     .arg(QLatin1String(key)));
    }
    return QString::fromStdString(found->get<std::string>());
}

ReaderProfile::Value valueFromJson(const Json& json) {
    if (!json.is_object()) {
        throw ReaderProfileError(
            QStringLiteral("The profile file is damaged: a setting is not an "
                           "object"));
    }
    ReaderProfile::Value value{jsonText(json, "name"), std::nullopt, {}};
    const auto children = json.find("children");
    // With both keys present the children win and "value" is ignored. The recursion goes as deep
    // as the JSON nests, which kJsonLimits bounds when the text is parsed.
    if (children != json.end() && children->is_array()) {
        for (const Json& child : *children) {
            value.children.append(valueFromJson(child));
        }
    } else {
        value.text = jsonText(json, "value");
    }
    return value;
}

rfid::ConfigElementPtr findByName(const rfid::ConfigElementList& elements, const QString& name) {
    for (const rfid::ConfigElementPtr& element : elements) {
        if (element && element->name == name) {
            return element;
        }
    }
    return nullptr;
}

// One profile text for the copy of one non-group element; a child is shown as "Group/Child".
struct TextEdit {
    rfid::ConfigElementPtr element;
    QString text;
    QString shownName;
};

// Sets the profile's texts on copies among these siblings, each checked as the element takes it;
// true when that changed any. A value may depend on its siblings (Q Start lies between Q Min and
// Q Max), so each is tried once and then checked against the others' new values.
bool applyTexts(const QList<TextEdit>& edits, const rfid::ConfigElementList& siblings,
                QList<ProfileDifference>& differences) {
    QList<TextEdit> changing;
    QStringList currents;
    for (const TextEdit& edit : edits) {
        const QString current = edit.element->valueText();
        // An element without a value counts as changing even when the texts agree. The old text is
        // kept now, at the same index as its edit, because the passes below overwrite it.
        if (!edit.element->hasValue() || current != edit.text) {
            changing.append(edit);
            currents.append(current);
        }
    }
    // Example: Q Start 4 and Q Max 6 are to become 10 and 12. Q Start, tried first, is refused
    // while Q Max is 6; Q Max then takes 12, and the second pass accepts Q Start 10.
    for (const TextEdit& edit : std::as_const(changing)) {
        // A refusal here may clear once the siblings hold the profile's values: checked below.
        edit.element->setCheckedValue(edit.text, siblings);
    }
    for (qsizetype i = 0; i < changing.size(); ++i) {
        const TextEdit& edit = changing[i];
        if (const std::optional<QString> error =
                edit.element->setCheckedValue(edit.text, siblings)) {
            throw ReaderProfileError(QStringLiteral("The profile's %1 does not fit this reader: %2")
                                         .arg(edit.shownName, *error));
        }
        differences.append(ProfileDifference{edit.shownName, currents[i], edit.text});
    }
    return !changing.isEmpty();
}

QString missingSetting(const QString& name) {
    return QStringLiteral("This reader has no setting %1").arg(name);
}

// The profile in a text; `what` names it when the text is beyond the profile's limits.
ReaderProfile parseProfile(const QByteArray& text, const QString& what) {
    Json json;
    try {
        json = rfid::parseBoundedJson(text, ReaderProfile::kJsonLimits, what);
    } catch (const rfid::InputLimitError& e) {
        throw ReaderProfileError(e.message());
    }
    // Compared as JSON values: reading a value of another kind as text or number would throw, or
    // overflow for a number out of range.
    const auto format = json.is_object() ? json.find("format") : json.end();
    if (!json.is_object() || format == json.end() || *format != kFormat) {
        throw ReaderProfileError(QStringLiteral("The file is not a reader profile"));
    }
    const auto version = json.find("version");
    if (version == json.end() || *version != kVersion) {
        throw ReaderProfileError(
            QStringLiteral("The profile was written by a newer version of this program"));
    }
    ReaderProfile profile{jsonText(json, "model"), jsonText(json, "firmware"), {}};
    const auto settings = json.find("settings");
    if (settings == json.end() || !settings->is_array()) {
        throw ReaderProfileError(
            QStringLiteral("The profile file is damaged: \"settings\" is missing"));
    }
    for (const Json& setting : *settings) {
        profile.values.append(valueFromJson(setting));
    }
    return profile;
}

}  // namespace

ReaderProfile ReaderProfile::capture(const device::DeviceInfo& device,
                                     const rfid::ConfigElementList& elements) {
    // An absent name or version becomes an empty text, and trimming removes the space it leaves:
    // no name and version 1.2 give "1.2".
    const QString firmware =
        device.firmwareName.value_or(QString()) + u' ' + device.firmwareVersion.value_or(QString());
    ReaderProfile profile{device.hardwareName.value_or(QString()), firmware.trimmed(), {}};
    for (const rfid::ConfigElementPtr& element : elements) {
        if (element &&
            (element->hasValue() || element->kind() == rfid::ConfigElement::Kind::group)) {
            profile.values.append(captureValue(*element));
        }
    }
    return profile;
}

nlohmann::ordered_json ReaderProfile::toJson() const {
    // ordered_json keeps keys as inserted, so format and version open the file.
    Json json = Json::object();
    json["format"] = kFormat;
    json["version"] = kVersion;
    json["model"] = model.toStdString();
    json["firmware"] = firmware.toStdString();
    Json settings = Json::array();
    for (const Value& value : values) {
        settings.push_back(valueJson(value));
    }
    json["settings"] = settings;
    return json;
}

QByteArray ReaderProfile::toFileText() const {
    return QByteArray::fromStdString(toJson().dump(2)) + '\n';
}

ReaderProfile ReaderProfile::fromFileText(const QByteArray& text) {
    return parseProfile(text, QStringLiteral("The profile"));
}

ReaderProfile ReaderProfile::readFile(const QString& path) {
    const QString what = QStringLiteral("The profile %1").arg(path);
    QByteArray text;
    try {
        text = rfid::readRegularFile(path, kJsonLimits.maxBytes, what);
    } catch (const rfid::InputLimitError& e) {
        if (e.reason() == rfid::InputLimitError::Reason::unreadable) {
            throw ReaderProfileError(QStringLiteral("Could not read the profile %1").arg(path));
        }
        throw ReaderProfileError(e.message());
    }
    return parseProfile(text, what);
}

void ReaderProfile::writeFile(const QString& path) const {
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure leaves
    // an existing profile as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toFileText()) < 0 || !file.commit()) {
        throw ReaderProfileError(QStringLiteral("Could not write the profile to %1").arg(path));
    }
}

ProfilePlan planProfile(const ReaderProfile& profile, const QString& model,
                        const rfid::ConfigElementList& elements) {
    // Only the model must agree, ignoring case; the firmware is not compared, so a profile from
    // another firmware loads if its names and values fit.
    if (profile.model.compare(model, Qt::CaseInsensitive) != 0) {
        throw ReaderProfileError(
            QStringLiteral("The profile is for a %1 reader and cannot be loaded onto a %2 reader")
                .arg(profile.model, model));
    }
    // The working list: copies of every element, which take the profile's values.
    rfid::ConfigElementList working;
    // Null entries are dropped, so an index into working need not match one into elements.
    working.reserve(elements.size());
    for (const rfid::ConfigElementPtr& element : elements) {
        if (element) {
            working.append(element->copy());
        }
    }

    // Checked up front because the loop below walks the reader's elements and would pass silently
    // over a profile name that none of them has.
    for (const ReaderProfile::Value& value : profile.values) {
        if (!findByName(working, value.name)) {
            throw ReaderProfileError(missingSetting(value.name));
        }
    }

    // In the dialog's order, whatever the order of the file.
    ProfilePlan plan;
    QList<bool> changed(working.size(), false);
    for (qsizetype index = 0; index < working.size(); ++index) {
        const rfid::ConfigElementPtr& element = working[index];
        // When the file holds a name twice, the first entry is the one used.
        const auto value = std::find_if(
            profile.values.begin(), profile.values.end(),
            [&](const ReaderProfile::Value& candidate) { return candidate.name == element->name; });
        if (value == profile.values.end()) {
            continue;
        }
        auto* group = dynamic_cast<rfid::ConfigElementGroup*>(element.get());
        // Text must go with a plain element and its absence with a group. Text for a group gives
        // true != false and throws; past this test value->text is present whenever group is null.
        if (value->text.has_value() != (group == nullptr)) {
            throw ReaderProfileError(
                QStringLiteral("The profile's %1 does not match this reader's").arg(value->name));
        }
        if (!group) {
            changed[index] =
                applyTexts({{element, *value->text, value->name}}, working, plan.differences);
            continue;
        }
        // The group's edits are collected before any is applied, so the two passes of applyTexts
        // cover children that depend on each other.
        QList<TextEdit> childEdits;
        for (const ReaderProfile::Value& childValue : value->children) {
            const QString shownName = value->name + u'/' + childValue.name;
            const rfid::ConfigElementPtr child = group->child(childValue.name);
            if (!child || !childValue.text) {
                throw ReaderProfileError(missingSetting(shownName));
            }
            childEdits.append({child, *childValue.text, shownName});
        }
        // One changed child marks the whole group, which is then written as a single element.
        changed[index] = applyTexts(childEdits, group->children(), plan.differences);
    }
    // A separate loop, because enabledAmong must see the final values of the whole list. A changed
    // element that they leave disabled appears in differences but not in writes.
    for (qsizetype i = 0; i < working.size(); ++i) {
        if (changed[i] && working[i]->enabledAmong(working)) {
            plan.writes.append(working[i]);
        }
    }
    return plan;
}

// Both arguments are taken by value so that the coroutine's frame owns them across each co_await;
// references could dangle.
QCoro::Task<std::optional<QString>> applyProfile(ProfilePlan plan, WriteConfigElement write) {
    for (const rfid::ConfigElementPtr& element : plan.writes) {
        const bool accepted = co_await write(element);
        // Elements accepted before the refused one stay written; nothing is rolled back.
        if (!accepted) {
            // A copy: QCoro moves what co_return is given, even a name that is still in use.
            co_return QString(element->name);
        }
    }
    co_return std::nullopt;
}

}  // namespace tagbench::services
