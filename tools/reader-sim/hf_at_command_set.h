#pragma once

#include "at_command_set.h"
#include "hf_block_commands.h"
#include "hf_inventory_commands.h"
#include "hf_iso15_commands.h"
#include "hf_mifare_commands.h"
#include "hf_ntag_commands.h"
#include "hf_raw_request_commands.h"
#include "hf_reader_state.h"
#include "hf_settings_commands.h"

namespace tagbench::sim {

// Every AT command of an HF reader, over one shared reader state per connection.
class HfAtCommandSet final : public AtCommandSet {
public:
    explicit HfAtCommandSet(ReaderContext& context);

    std::optional<bool> execute(const AtCommand& command, Reply& reply) override;

private:
    HfReaderState m_state;
    HfSettingsCommands m_settings;
    HfInventoryCommands m_inventory;
    HfBlockCommands m_blocks;
    HfIso15Commands m_iso15;
    HfRawRequestCommands m_requests;
    HfMifareCommands m_mifare;
    HfNtagCommands m_ntag;
};

}  // namespace tagbench::sim
