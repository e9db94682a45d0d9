#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <optional>

namespace tagbench::sim {

// A line the reader sent on its own, with its offset in seconds from the moment its turn began.
struct TimedLine {
    double offset = 0;
    QByteArray line;
};

// One command of a recorded dialogue and the reader's side of it.
struct ReplayStep {
    // The command as recorded; a '*' stands for any one character (masked passwords and keys).
    QByteArray command;
    // Line number in the trace file, for reports.
    int fileLine = 0;
    // What the reader answered: the lines up to and including "OK" or "ERROR", or every line up
    // to the next command when no such line came.
    QList<QByteArray> answer;
    // What the reader sent after its answer and before the next command, timed from the command.
    QList<TimedLine> followers;

    bool matches(const QByteArray& received) const;
};

// The reader the trace's header names; a text it does not hold is empty.
struct ReplayReader {
    QByteArray firmwareName;
    QByteArray firmwareVersion;
    QByteArray hardwareName;
    QByteArray hardwareVersion;
    QByteArray serialNumber;
};

// A trace file read for replay: JSON objects one per line; those with "dir" are the dialogue,
// any other is the trace's header, of which only the reader is kept.
struct ReplayTrace {
    // Lines the reader sent before the first command, timed from the trace's start.
    QList<TimedLine> prologue;
    QList<ReplayStep> steps;
    // From the header; lets a trace begun after the program identified the reader answer the
    // identification of the next connection.
    std::optional<ReplayReader> reader;

    // The trace, or nothing with the reason in `error`. Only a regular file is read.
    static std::optional<ReplayTrace> load(const QString& path, QString& error);
    // The same for a trace being read from `source`; `name` stands for it in the reasons.
    static std::optional<ReplayTrace> read(QIODevice& source, const QString& name, QString& error);

    // A day of continuous inventory at full speed fits; a larger file is refused before it is
    // read.
    static constexpr qsizetype kMaxFileSize = 256 * 1024 * 1024;
    // A line holds one reader line (at most 64 KiB, each byte written as up to six characters),
    // its time and its direction, nested two levels at most (the header's reader).
    static constexpr qsizetype kMaxLineSize = 512 * 1024;
    static constexpr int kMaxLineDepth = 8;
};

}  // namespace tagbench::sim
