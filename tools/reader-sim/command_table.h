#pragma once

#include <QByteArray>
#include <QHash>
#include <initializer_list>
#include <optional>

#include "at_command.h"
#include "reply.h"

namespace tagbench::sim {

// Command word -> handler per form. A handler appends its answer lines and returns whether the
// command succeeded ("OK") or not ("ERROR").
template <class Owner>
class CommandTable {
public:
    using Handler = bool (Owner::*)(const AtCommand&, Reply&);

    struct Row {
        const char* name;
        Handler action = nullptr;
        Handler query = nullptr;
        Handler set = nullptr;
    };

    CommandTable(std::initializer_list<Row> rows) {
        for (const Row& row : rows) {
            m_rows.insert(QByteArray(row.name), row);
        }
    }

    // Empty when the table does not offer the command in that form.
    std::optional<bool> run(Owner& owner, const AtCommand& command, Reply& reply) const {
        const auto row = m_rows.constFind(command.name);
        if (row == m_rows.constEnd()) {
            return std::nullopt;
        }
        Handler handler = nullptr;
        switch (command.form) {
            case AtCommand::Form::Action:
                handler = row->action;
                break;
            case AtCommand::Form::Query:
                handler = row->query;
                break;
            case AtCommand::Form::Set:
                handler = row->set;
                break;
        }
        if (handler == nullptr) {
            return std::nullopt;
        }
        return (owner.*handler)(command, reply);
    }

private:
    QHash<QByteArray, Row> m_rows;
};

}  // namespace tagbench::sim
