#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "services/connection/connection_settings.h"

namespace tagbench::cli {

// One call of the tool as the command line asked for it.
struct Invocation {
    enum class Request { command, help, version };

    Request request = Request::command;
    // From --tcp or --serial; the settings are used for this run only.
    std::optional<services::ConnectionSettings> connection;
    // From --trace: the file that receives the dialogue with the reader as JSON lines.
    std::optional<QString> traceFile;
    QString command;
    QStringList positionals;
    // Option name (with its dashes) to value; flags map to the empty text.
    QHash<QString, QString> options;

    bool has(const QString& option) const { return options.contains(option); }
    QString text(const QString& option) const { return options.value(option); }
    // A decimal number of at least `minimum`; UsageError otherwise.
    int number(const QString& option, int minimum = 0) const;
    // Hex digits only, whole bytes; UsageError otherwise.
    QString hex(const QString& option) const;
};

}  // namespace tagbench::cli
