/*
 * Binds the settings, selection and beeper commands to one reader state, which is held by
 * reference and must outlive this object. execute looks the command up in the table; the chosen
 * handler reads or changes that state and returns whether it succeeded.
 */
#pragma once

#include <optional>

#include "command_table.h"
#include "hf_reader_state.h"

namespace tagbench::sim {

// Reader settings of HF AT readers (mode, AFI filter, radio interface), tag selection and the
// beeper.
class HfSettingsCommands {
public:
    explicit HfSettingsCommands(HfReaderState& state) : m_state(state) {}

    std::optional<bool> execute(const AtCommand& command, Reply& reply);

private:
    bool getMode(const AtCommand& command, Reply& reply);
    bool setMode(const AtCommand& command, Reply& reply);
    bool getAfi(const AtCommand& command, Reply& reply);
    bool setAfi(const AtCommand& command, Reply& reply);
    bool getRadioInterface(const AtCommand& command, Reply& reply);
    bool setRadioInterface(const AtCommand& command, Reply& reply);
    bool select(const AtCommand& command, Reply& reply);
    bool deselect(const AtCommand& command, Reply& reply);
    bool feedback(const AtCommand& command, Reply& reply);

    static const CommandTable<HfSettingsCommands>& table();

    // Shared with the code that owns it, so changes made here are seen there at once.
    HfReaderState& m_state;
};

}  // namespace tagbench::sim
