#pragma once

#include <QLatin1String>
#include <QString>
#include <exception>
#include <functional>

namespace tagbench::reader {

// One row of the HF command table: the text sent before the operation's arguments, the prefix
// the reader answers under and how long to wait for the final line.
struct HfCommand {
    QLatin1String text;
    QLatin1String prefix;  // empty: the command has no response lines of its own
    int timeoutMs;
};

// What the response lines of one command left behind.
struct HfResponseState {
    // The reader's own explanation of a problem; the last such line wins.
    QString readerText;
    // An error built from a response line that fails the command whatever the exit code.
    std::exception_ptr prepared;
};

// How the response lines of a command are read.
struct HfResponseRule {
    // Takes each line without "<" and tells whether it was well-formed; a line it refuses becomes
    // the reader text. Absent for commands that return nothing: every line is reader text.
    std::function<bool(const QString& line)> accept;
    // Sees every line first; may prepare an error in the state.
    std::function<void(const QString& line, HfResponseState& state)> inspect;
    // Queries whose reader answers a problem with a line followed by "OK" fail with that line.
    bool failOnReaderText = false;
};

}  // namespace tagbench::reader
