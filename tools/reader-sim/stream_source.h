#pragma once

#include <QByteArray>

namespace tagbench::sim {

// Produces the unsolicited lines of a continuous inventory. One budget unit is one sighting; a
// round in which no tag answers costs one unit as well, so empty rounds run at the sighting rate.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Appends complete, terminated lines worth exactly `budget` units.
    virtual void produce(int budget, QByteArray& out) = 0;
};

}  // namespace tagbench::sim
