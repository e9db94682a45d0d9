/*
 * Registers a command set for the HF band and offers each AT command to its groups in a fixed
 * order until one takes it. The groups work on one shared m_state, so a tag selected through one
 * is seen by the others.
 */
#include "hf_at_command_set.h"

#include "reader_context.h"

namespace tagbench::sim {

namespace {

const AtCommandSetRegistration kRegistration(Band::Hf, [](ReaderContext& context) {
    return std::unique_ptr<AtCommandSet>(std::make_unique<HfAtCommandSet>(context));
});

}  // namespace

// The groups are built from m_state, so it has to stay declared before them.
HfAtCommandSet::HfAtCommandSet(ReaderContext& context)
    : m_state(context.model(), context.options(), context),
      m_settings(m_state),
      m_inventory(m_state),
      m_blocks(m_state),
      m_iso15(m_state),
      m_requests(m_state),
      m_mifare(m_state),
      m_ntag(m_state) {}

std::optional<bool> HfAtCommandSet::execute(const AtCommand& command, Reply& reply) {
    // This tests whether the group took the command, not whether it succeeded: an optional holding
    // false also ends the search.
    if (const auto done = m_settings.execute(command, reply)) {
        return done;
    }
    if (const auto done = m_inventory.execute(command, reply)) {
        return done;
    }
    if (const auto done = m_blocks.execute(command, reply)) {
        return done;
    }
    if (const auto done = m_iso15.execute(command, reply)) {
        return done;
    }
    if (const auto done = m_requests.execute(command, reply)) {
        return done;
    }
    if (const auto done = m_mifare.execute(command, reply)) {
        return done;
    }
    return m_ntag.execute(command, reply);
}

}  // namespace tagbench::sim
