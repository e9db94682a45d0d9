#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace tagbench::services {

// The operator messages of one tag operation. A text that names the tag is followed by the
// tag's EPC or UID and then by `suffix`; an empty success text means no success notice.
struct TagNotices {
    // Shown when the connected reader cannot do the operation; absent means "stay silent".
    std::optional<QString> withoutReader;
    QString success;
    QString failure;
    // When no tag answered a UHF command; empty means the failure text serves.
    QString noTags;
    QString suffix;
    // Reader errors append ": " and the reader's own message to the failure text.
    bool withReaderMessage = false;

    QString successFor(const QString& tag) const;
    QString failureFor(const std::exception_ptr& error, const QString& tag) const;
};

}  // namespace tagbench::services
