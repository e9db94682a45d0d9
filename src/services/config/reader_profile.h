#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "device/device_info.h"
#include "rfid/bounded_input.h"
#include "rfid/config_element.h"
#include "rfid/tagbench_error.h"

namespace tagbench::services {

// A profile that cannot be read or does not fit the connected reader; the message is the one
// line the operator sees.
class ReaderProfileError : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
};

// The configuration elements of one reader, as the configuration dialog shows them, with the
// model and firmware they were read from. Values are kept as the editors' texts, which every
// element kind reads back with setValueByString.
struct ReaderProfile {
    struct Value {
        QString name;
        // Absent for a group.
        std::optional<QString> text;
        QList<Value> children;
    };

    QString model;
    QString firmware;
    QList<Value> values;

    // The model is the device's hardware name, the firmware its name and version. Elements
    // without a value are left out.
    static ReaderProfile capture(const device::DeviceInfo& device,
                                 const rfid::ConfigElementList& elements);

    nlohmann::ordered_json toJson() const;
    QByteArray toFileText() const;
    // Throws ReaderProfileError for a text that is not a profile.
    static ReaderProfile fromFileText(const QByteArray& text);
    // Throw ReaderProfileError when the file cannot be read or written, or is not a profile; only
    // a regular file is read.
    static ReaderProfile readFile(const QString& path);
    void writeFile(const QString& path) const;

    // A profile of a reader with every setting is a few kilobytes, nested five levels (the file,
    // its settings, a group, its children, a child); anything far beyond is not one.
    static constexpr rfid::JsonLimits kJsonLimits{1024 * 1024, 16};
};

// One setting whose value the profile changes; a child of a group is named "Group/Child".
struct ProfileDifference {
    QString name;
    QString current;
    QString profile;

    bool operator==(const ProfileDifference&) const = default;
};

// What loading a profile onto the connected reader would do.
struct ProfilePlan {
    QList<ProfileDifference> differences;
    // Copies of the reader's elements holding the profile's values, in the dialog's order: only
    // those that differ and may be changed given the others.
    rfid::ConfigElementList writes;
};

// Compares the profile with the reader's elements. Throws ReaderProfileError when the profile
// belongs to another model, names a setting this reader does not have, or holds a value the
// setting does not take (its kind, or not among the values it offers given the profile's other
// values): nothing is written then.
ProfilePlan planProfile(const ReaderProfile& profile, const QString& model,
                        const rfid::ConfigElementList& elements);

// Writes the plan's elements one after the other and stops at the first one the reader refuses.
// Returns the name of that element, or nothing when every write succeeded.
using WriteConfigElement = std::function<QCoro::Task<bool>(rfid::ConfigElementPtr element)>;
QCoro::Task<std::optional<QString>> applyProfile(ProfilePlan plan, WriteConfigElement write);

}  // namespace tagbench::services
