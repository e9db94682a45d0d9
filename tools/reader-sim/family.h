#pragma once

#include <QByteArray>
#include <memory>

#include "reply.h"

namespace tagbench::sim {

class ReaderContext;

// A protocol family as seen from the wire: it turns one received line into an answer.
class Family {
public:
    virtual ~Family() = default;

    // Leaves reply empty when the family stays quiet.
    virtual void handleLine(const QByteArray& line, Reply& reply) = 0;
    virtual QByteArray heartbeatLine() const = 0;

    static std::unique_ptr<Family> create(ReaderContext& context);
};

}  // namespace tagbench::sim
