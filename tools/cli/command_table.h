#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include <qcoro/qcorotask.h>

#include "invocation.h"

namespace tagbench::cli {

class CliSession;

struct OptionSpec {
    QString name;
    // The option is followed by a value; otherwise it is a flag.
    bool takesValue = true;
    bool required = false;
};

// Runs one command and returns the exit status. Failures the services report are already on
// standard error; a runner adds a line only for what no service reports.
using Runner = std::function<QCoro::Task<int>(CliSession& session, const Invocation& call)>;

// One command: its words on the command line and what runs it.
struct CommandSpec {
    QString name;
    QString synopsis;
    QStringList positionals;
    QList<OptionSpec> options;
    // Needs --tcp or --serial.
    bool needsReader = true;
    Runner run;
    // How many of the last positionals may be left out, and whether the command checks itself
    // whether it takes a reader (it runs with or without one).
    int optionalPositionals = 0;
    bool readerOptional = false;

    const OptionSpec* option(const QString& optionName) const;
};

const QList<CommandSpec>& commandTable();
const CommandSpec* findCommand(const QString& name);
QString usageText();

}  // namespace tagbench::cli
