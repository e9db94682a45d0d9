#pragma once

#include <QByteArray>

namespace tagbench::sim {

// What the reader got back for a raw request: the tag's response bytes, or, when no usable
// response came, the reason it reports instead.
struct RawAnswer {
    QByteArray response;
    QByteArray failure;

    static RawAnswer of(const QByteArray& bytes) { return {bytes, {}}; }
    static RawAnswer failed(const QByteArray& reason) { return {{}, reason}; }
};

}  // namespace tagbench::sim
