/*
 * Offers a command to the settings, inventory and memory groups in turn, all working on one reader
 * state. An empty result passes the command on to the next group, while true or false ends the
 * search.
 */
#include "uhf_at_command_set.h"

#include "reader_context.h"

namespace tagbench::sim {

namespace {

const AtCommandSetRegistration kRegistration(Band::Uhf, [](ReaderContext& context) {
    return std::unique_ptr<AtCommandSet>(std::make_unique<UhfAtCommandSet>(context));
});

}  // namespace

UhfAtCommandSet::UhfAtCommandSet(ReaderContext& context)
    : m_state(context.model(), context.options()),
      m_settings(m_state),
      m_inventory(m_state, context),
      m_memory(m_state) {}

std::optional<bool> UhfAtCommandSet::execute(const AtCommand& command, Reply& reply) {
    if (const auto done = m_settings.execute(command, reply)) {
        return done;
    }
    if (const auto done = m_inventory.execute(command, reply)) {
        return done;
    }
    return m_memory.execute(command, reply);
}

}  // namespace tagbench::sim
