/*
 * Turns the argument list into an Invocation in one pass from left to right, then checks the
 * result as a whole. Connection and trace options are accepted before or after the command, but a
 * command's own options only after it, since they are looked up in its spec. A help or version
 * request ends the pass at once and skips the final check, though an error in an earlier argument
 * still wins. Options that take a value move the loop's index, so the value is not read again as
 * an argument.
 */
#include "argument_parser.h"

#include "command_table.h"
#include "device/comm/comm_interface.h"
#include "usage_error.h"

namespace tagbench::cli {

namespace {

// A second address is refused whatever its kind, so --tcp given twice fails just like --tcp with
// --serial.
void setConnection(Invocation& call, services::ConnectionSettings settings) {
    if (call.connection) {
        throw UsageError(QStringLiteral("Give only one of --tcp and --serial"));
    }
    call.connection = std::move(settings);
}

// The value after an option, which must not be the end of the line.
QString valueAfter(const QStringList& arguments, qsizetype& index) {
    const QString& option = arguments.at(index);
    if (index + 1 >= arguments.size()) {
        throw UsageError(QStringLiteral("%1 needs a value").arg(option));
    }
    // Leaves the index on the value, and the caller's loop then steps past it. The value is taken
    // as it stands: in "--tcp --serial" the second word is the address.
    return arguments.at(++index);
}

void checkComplete(const Invocation& call, const CommandSpec& spec) {
    const qsizetype given = call.positionals.size();
    // The last positionals may be left out, as many as are optional: with two, one of them
    // optional, one or two are accepted.
    if (given > spec.positionals.size() ||
        given < spec.positionals.size() - spec.optionalPositionals) {
        throw UsageError(QStringLiteral("Usage: tagbench-cli ") +
                         (spec.needsReader ? QStringLiteral("(--tcp HOST[:PORT] | --serial PORT) ")
                                           : QString()) +
                         spec.synopsis);
    }
    for (const OptionSpec& option : spec.options) {
        if (option.required && !call.has(option.name)) {
            throw UsageError(QStringLiteral("%1 needs %2").arg(spec.name, option.name));
        }
    }
    // Such a command runs with or without a reader, so it must leave before the two checks below,
    // one of which could refuse it.
    if (spec.readerOptional) {
        return;
    }
    if (spec.needsReader && !call.connection) {
        throw UsageError(
            QStringLiteral("%1 needs --tcp HOST[:PORT] or --serial PORT").arg(spec.name));
    }
    if (!spec.needsReader && call.connection) {
        throw UsageError(QStringLiteral("%1 takes no reader address").arg(spec.name));
    }
}

}  // namespace

Invocation parseArguments(const QStringList& arguments) {
    Invocation call;
    // Stays null until the command word is found, and so also tells the branches below which phase
    // the pass is in.
    const CommandSpec* spec = nullptr;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            call.request = Invocation::Request::help;
            return call;
        }
        if (argument == QLatin1String("--version")) {
            call.request = Invocation::Request::version;
            return call;
        }
        if (argument == QLatin1String("--tcp")) {
            setConnection(call, tcpSettings(valueAfter(arguments, i)));
        } else if (argument == QLatin1String("--serial")) {
            setConnection(call, serialSettings(valueAfter(arguments, i)));
        } else if (argument == QLatin1String("--trace")) {
            if (call.traceFile) {
                throw UsageError(QStringLiteral("--trace is given twice"));
            }
            call.traceFile = valueAfter(arguments, i);
            if (call.traceFile->isEmpty()) {
                throw UsageError(QStringLiteral("--trace needs a file name"));
            }
        } else if (argument.startsWith(QLatin1String("--")) && spec) {
            const OptionSpec* option = spec->option(argument);
            if (!option) {
                throw UsageError(
                    QStringLiteral("Unknown option %1 for %2").arg(argument, spec->name));
            }
            if (call.has(argument)) {
                throw UsageError(QStringLiteral("%1 is given twice").arg(argument));
            }
            // The argument refers to the list element and not to the index, so it still names the
            // option after valueAfter has moved on. An option without a value is stored with a
            // null string, so that its presence can be tested.
            call.options.insert(argument,
                                option->takesValue ? valueAfter(arguments, i) : QString());
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1 &&
                   (!spec || call.positionals.size() >= spec->positionals.size())) {
            // Reached before a command is known or once it has all its positionals. While one is
            // still open, a word such as "-5" falls through and becomes a positional; a lone "-"
            // is never treated as an option.
            throw UsageError(QStringLiteral("Unknown option %1").arg(argument));
        } else if (!spec) {
            spec = findCommand(argument);
            if (!spec) {
                throw UsageError(QStringLiteral("Unknown command \"%1\"").arg(argument));
            }
            call.command = spec->name;
        } else {
            call.positionals.append(argument);
        }
    }
    if (!spec) {
        throw UsageError(QStringLiteral("No command given; see tagbench-cli --help"));
    }
    // Waits for the end of the line because a reader address or a required option may follow the
    // command.
    checkComplete(call, *spec);
    return call;
}

}  // namespace tagbench::cli
