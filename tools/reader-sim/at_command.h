#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace tagbench::sim {

// One "AT+NAME", "AT+NAME?" or "AT+NAME=a,b" line taken apart.
struct AtCommand {
    enum class Form { Action, Query, Set };

    QByteArray name;
    Form form = Form::Action;
    QByteArray argumentText;      // everything after "="
    QList<QByteArray> arguments;  // argumentText split at ","

    static std::optional<AtCommand> parse(const QByteArray& line);
};

}  // namespace tagbench::sim
