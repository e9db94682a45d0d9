#pragma once

#include <QByteArray>
#include <QList>

namespace tagbench::sim {

// The answer to one command: lines without terminators, sent after holdMs milliseconds.
struct Reply {
    QList<QByteArray> lines;
    int holdMs = 0;

    void add(const QByteArray& line) { lines.append(line); }
};

}  // namespace tagbench::sim
