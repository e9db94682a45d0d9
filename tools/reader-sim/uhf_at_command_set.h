#pragma once

#include "at_command_set.h"
#include "uhf_inventory_commands.h"
#include "uhf_memory_commands.h"
#include "uhf_reader_state.h"
#include "uhf_settings_commands.h"

namespace tagbench::sim {

// Every AT command of a UHF reader, over one shared reader state per connection.
class UhfAtCommandSet final : public AtCommandSet {
public:
    explicit UhfAtCommandSet(ReaderContext& context);

    std::optional<bool> execute(const AtCommand& command, Reply& reply) override;

private:
    UhfReaderState m_state;
    UhfSettingsCommands m_settings;
    UhfInventoryCommands m_inventory;
    UhfMemoryCommands m_memory;
};

}  // namespace tagbench::sim
