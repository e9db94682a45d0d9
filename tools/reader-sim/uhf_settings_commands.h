/*
 * Declares the command group that reads and changes the settings of a simulated UHF reader. A
 * command enters through execute, which passes it to a shared static table of member functions,
 * and the chosen handler works on the state and writes to the reply. The object holds no settings
 * itself, so whatever else uses the same state sees a change at once.
 */
#pragma once

#include <optional>

#include "command_table.h"
#include "uhf_reader_state.h"

namespace tagbench::sim {

// Device settings of UHF AT readers: power, region, Q, antennas, multiplexer, session, RF mode,
// Impinj switches, high on tag, pins, beeper and the inventory switches.
class UhfSettingsCommands {
public:
    // Keeps a reference, so the state must outlive this object.
    explicit UhfSettingsCommands(UhfReaderState& state) : m_state(state) {}

    std::optional<bool> execute(const AtCommand& command, Reply& reply);

private:
    // Handlers share one signature so that their pointers fit the table, which is why getters take
    // a command they ignore.
    bool getPower(const AtCommand& command, Reply& reply);
    bool setPower(const AtCommand& command, Reply& reply);
    bool getRegion(const AtCommand& command, Reply& reply);
    bool setRegion(const AtCommand& command, Reply& reply);
    bool getQ(const AtCommand& command, Reply& reply);
    bool setQ(const AtCommand& command, Reply& reply);
    bool getAntenna(const AtCommand& command, Reply& reply);
    bool setAntenna(const AtCommand& command, Reply& reply);
    bool getMux(const AtCommand& command, Reply& reply);
    bool setMux(const AtCommand& command, Reply& reply);
    bool getMultiplexer(const AtCommand& command, Reply& reply);
    bool setMultiplexer(const AtCommand& command, Reply& reply);
    bool getSession(const AtCommand& command, Reply& reply);
    bool setSession(const AtCommand& command, Reply& reply);
    bool getRfMode(const AtCommand& command, Reply& reply);
    bool setRfMode(const AtCommand& command, Reply& reply);
    bool getImpinj(const AtCommand& command, Reply& reply);
    bool setImpinj(const AtCommand& command, Reply& reply);
    bool getHighOnTag(const AtCommand& command, Reply& reply);
    bool setHighOnTag(const AtCommand& command, Reply& reply);
    bool getInputs(const AtCommand& command, Reply& reply);
    bool getOutputs(const AtCommand& command, Reply& reply);
    bool setOutputs(const AtCommand& command, Reply& reply);
    bool feedback(const AtCommand& command, Reply& reply);
    bool getSwitches(const AtCommand& command, Reply& reply);
    bool setSwitches(const AtCommand& command, Reply& reply);

    // Handlers for the multiplexer, high on tag, inputs and outputs ask this first and return
    // false on a model without pins.
    bool hasPins() const { return m_state.model.pins > 0; }

    static const CommandTable<UhfSettingsCommands>& table();

    UhfReaderState& m_state;
};

}  // namespace tagbench::sim
