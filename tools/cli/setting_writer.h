#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tagbench::services {
class ReaderConfigNotifier;
}  // namespace tagbench::services

namespace tagbench::cli {

// What became of writing one setting of the connected reader.
struct SettingOutcome {
    enum class Kind {
        // The reader took the value.
        written,
        // The reader refused it; the configuration service has told the operator why.
        refused,
        // No such setting, or it cannot be changed now; `text` says which.
        unavailable,
        // The value does not fit the setting; nothing was sent. `text` says why.
        invalidValue,
    };
    Kind kind = Kind::refused;
    QString text;
};

// Writes NAME (or "Group/Child": the child is edited and the whole group is written, as one
// command) through the configuration service.
QCoro::Task<SettingOutcome> writeSetting(services::ReaderConfigNotifier& config, QString path,
                                         QString value);

}  // namespace tagbench::cli
