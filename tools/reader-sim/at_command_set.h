#pragma once

#include <memory>
#include <optional>

#include "at_command.h"
#include "model_catalogue.h"
#include "reply.h"

namespace tagbench::sim {

class ReaderContext;

// The AT commands of one band beyond identification. Each band's set lives in its own files and
// registers itself with AtCommandSetRegistration; the AT family asks the registry for the set of
// the simulated model's band.
class AtCommandSet {
public:
    virtual ~AtCommandSet() = default;
    // Empty when the command is not part of this set; otherwise whether it succeeded.
    virtual std::optional<bool> execute(const AtCommand& command, Reply& reply) = 0;
};

using AtCommandSetFactory = std::unique_ptr<AtCommandSet> (*)(ReaderContext& context);

class AtCommandSetRegistry {
public:
    static void add(Band band, AtCommandSetFactory factory);
    // A new set for one connection; nullptr when no set is registered for the band.
    static std::unique_ptr<AtCommandSet> create(Band band, ReaderContext& context);
};

// Put one static instance in the file of a band's command set.
struct AtCommandSetRegistration {
    AtCommandSetRegistration(Band band, AtCommandSetFactory factory) {
        AtCommandSetRegistry::add(band, factory);
    }
};

}  // namespace tagbench::sim
