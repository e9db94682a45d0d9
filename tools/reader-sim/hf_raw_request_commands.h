#pragma once

#include <optional>

#include "command_table.h"
#include "hf_reader_state.h"

namespace tagbench::sim {

// Raw requests passed through to a tag: ISO 14443 requests, and ISO 15693 read-alike and
// write-alike requests. The tag's response comes back as hex; read-alike and write-alike
// answer under "+REQ".
class HfRawRequestCommands {
public:
    explicit HfRawRequestCommands(HfReaderState& state) : m_state(state) {}

    std::optional<bool> execute(const AtCommand& command, Reply& reply);

private:
    bool iso14(const AtCommand& command, Reply& reply);
    bool readAlike(const AtCommand& command, Reply& reply);
    bool writeAlike(const AtCommand& command, Reply& reply);
    bool iso15(const AtCommand& command, Reply& reply);

    static const CommandTable<HfRawRequestCommands>& table();

    HfReaderState& m_state;
};

}  // namespace tagbench::sim
