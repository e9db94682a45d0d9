#pragma once

#include <QList>
#include <QString>
#include <coroutine>
#include <optional>
#include <utility>

#include "reader/parser/parser.h"

namespace tagbench::reader {

// The command in flight: its response handlers and a one-shot completion with its exit code.
struct ParserResponseEntry {
    ParserResponseEntry(QString name, QList<ParserResponse> responses)
        : name(std::move(name)), responses(std::move(responses)) {}

    // The command without its arguments, which may hold a password: what messages name.
    QString name;
    QList<ParserResponse> responses;
    // What the answer has held so far.
    qsizetype lines = 0;
    qsizetype bytes = 0;
    // Why the command failed without an exit code of the reader's; empty otherwise.
    QString failure;
    std::optional<CmdExitCode> result;
    // The sendCommand waiting for the result, once it has suspended.
    std::coroutine_handle<> waiter;

    // Awaiting an entry yields its exit code once it has one.
    // Not trivially destructible: awaited by name only.
    struct Awaiter {
        std::shared_ptr<ParserResponseEntry> entry;
        bool await_ready() const noexcept { return entry->result.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { entry->waiter = handle; }
        CmdExitCode await_resume() const noexcept { return *entry->result; }
    };
};

}  // namespace tagbench::reader
