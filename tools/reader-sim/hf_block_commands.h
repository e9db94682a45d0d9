#pragma once

#include <optional>

#include "command_table.h"
#include "hf_block_access.h"

namespace tagbench::sim {

// Block read and write on the selected tag, for every tag kind with memory: ISO 15693 blocks,
// Mifare Classic blocks and Ultralight/NTAG pages.
class HfBlockCommands {
public:
    explicit HfBlockCommands(HfReaderState& state) : m_state(state) {}

    std::optional<bool> execute(const AtCommand& command, Reply& reply);

private:
    bool read(const AtCommand& command, Reply& reply);
    bool write(const AtCommand& command, Reply& reply);

    static const CommandTable<HfBlockCommands>& table();

    HfReaderState& m_state;
};

}  // namespace tagbench::sim
