#pragma once

#include <optional>

#include "command_table.h"
#include "hf_block_access.h"

namespace tagbench::sim {

// Mifare Classic on the selected tag: sector authentication, value blocks with the transfer
// buffer, sector keys and access bits. Every command but the authentication needs the sector
// of its block authenticated since the tag was selected.
class HfMifareCommands {
public:
    explicit HfMifareCommands(HfReaderState& state) : m_state(state) {}

    std::optional<bool> execute(const AtCommand& command, Reply& reply);

private:
    bool authenticate(const AtCommand& command, Reply& reply);
    bool readValue(const AtCommand& command, Reply& reply);
    bool writeValue(const AtCommand& command, Reply& reply);
    bool increment(const AtCommand& command, Reply& reply);
    bool restore(const AtCommand& command, Reply& reply);
    bool transfer(const AtCommand& command, Reply& reply);
    bool setKeys(const AtCommand& command, Reply& reply);
    bool getAccessBits(const AtCommand& command, Reply& reply);

    // The value block behind a value command, after the access checks for `right`; answers
    // why not and gives nothing otherwise.
    std::optional<MfcValue> valueFor(const QByteArray& name, HfTag& tag, int block,
                                     MfcDataRight right, Reply& reply);

    static const CommandTable<HfMifareCommands>& table();

    HfReaderState& m_state;
};

}  // namespace tagbench::sim
