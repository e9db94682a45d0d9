#include <QHash>

#include "at_command_set.h"

namespace tagbench::sim {

namespace {

// Function-local, so registrations from other files' static initialisers find it ready.
QHash<Band, AtCommandSetFactory>& factories() {
    static QHash<Band, AtCommandSetFactory> table;
    return table;
}

}  // namespace

void AtCommandSetRegistry::add(Band band, AtCommandSetFactory factory) {
    factories().insert(band, factory);
}

std::unique_ptr<AtCommandSet> AtCommandSetRegistry::create(Band band, ReaderContext& context) {
    const auto factory = factories().value(band, nullptr);
    return factory != nullptr ? factory(context) : nullptr;
}

}  // namespace tagbench::sim
