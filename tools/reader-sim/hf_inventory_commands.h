#pragma once

#include <optional>

#include "command_table.h"
#include "hf_reader_state.h"

namespace tagbench::sim {

// Tag-type detection, single inventories, and starting and stopping continuous ones.
class HfInventoryCommands {
public:
    explicit HfInventoryCommands(HfReaderState& state) : m_state(state) {}

    std::optional<bool> execute(const AtCommand& command, Reply& reply);

private:
    bool detectTagTypes(const AtCommand& command, Reply& reply);
    bool inventory(const AtCommand& command, Reply& reply);
    bool start(const AtCommand& command, Reply& reply);
    bool stop(const AtCommand& command, Reply& reply);

    // One line per answering tag, or "<NO TAGS FOUND>".
    void sightings(const QByteArray& name, bool withType, Reply& reply) const;

    static const CommandTable<HfInventoryCommands>& table();

    HfReaderState& m_state;
};

}  // namespace tagbench::sim
