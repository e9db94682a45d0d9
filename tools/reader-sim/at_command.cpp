/*
 * Splits an AT line into name, form and arguments, rejecting lines that do not fit.
 */
#include "at_command.h"

namespace tagbench::sim {

namespace {

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::optional<AtCommand> AtCommand::parse(const QByteArray& line) {
    if (!line.startsWith("AT+")) {
        return std::nullopt;
    }
    AtCommand command;
    qsizetype end = 3;
    while (end < line.size() && isNameChar(line[end])) {
        ++end;
    }
    // For "AT+PWR=1,2" end stops at 6, giving the name "PWR" and the rest "=1,2".
    command.name = line.mid(3, end - 3);
    if (command.name.isEmpty()) {
        return std::nullopt;
    }
    const QByteArray rest = line.mid(end);
    if (rest.isEmpty()) {
        command.form = Form::Action;
    } else if (rest == "?") {
        command.form = Form::Query;
    } else if (rest.startsWith('=')) {
        command.form = Form::Set;
        command.argumentText = rest.mid(1);
        // Splitting empty text still yields one empty field, so "AT+PWR=" has one argument, not
        // none.
        command.arguments = command.argumentText.split(',');
    } else {
        return std::nullopt;
    }
    return command;
}

}  // namespace tagbench::sim
