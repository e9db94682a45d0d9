/*
 * Copies a block line by line, putting a corrupted twin ahead of each matching line, so a client
 * meets the bad value first.
 */
#include "bad_values.h"

#include <QList>

namespace tagbench::sim {

namespace {

struct Twin {
    QByteArray prefix;
    QByteArray value;  // empty: the line's own value behind "="
};

const QList<Twin>& twins() {
    static const QList<Twin> table{
        {"+INV: ", {}},
        {"+MINV: ", {}},
        {"+INVR: ", {}},
        {"+CINV: ", {}},
        {"+CMINV: ", {}},
        {"+CINVR: ", {}},
        {"+Q: ", "2147483647,0,15"},
        {"+ANT: ", "15000"},
    };
    return table;
}

}  // namespace

QByteArray withBadValues(const QByteArray& block) {
    QByteArray out;
    for (const QByteArray& line : block.split('\n')) {
        if (line.isEmpty()) {
            // A block ending in a line feed splits into an empty last piece, which must not become
            // a blank line.
            continue;
        }
        for (const Twin& twin : twins()) {
            if (line.startsWith(twin.prefix) && !line.contains('<')) {
                // The line's own value still carries its carriage return, a table value needs one:
                // "+INV: E200\r" gives "+INV: =E200\r".
                const QByteArray value =
                    twin.value.isEmpty() ? '=' + line.mid(twin.prefix.size()) : twin.value + '\r';
                out.append(twin.prefix).append(value).append('\n');
                break;
            }
        }
        out.append(line).append('\n');
    }
    return out;
}

}  // namespace tagbench::sim
