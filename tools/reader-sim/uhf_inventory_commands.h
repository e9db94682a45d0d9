#pragma once

#include <optional>

#include "command_table.h"
#include "uhf_inventory_stream.h"

namespace tagbench::sim {

class ReaderContext;

// Single, multiplexed and report inventories, and starting and stopping continuous ones.
class UhfInventoryCommands {
public:
    UhfInventoryCommands(UhfReaderState& state, ReaderContext& context);

    std::optional<bool> execute(const AtCommand& command, Reply& reply);

private:
    bool inventory(const AtCommand& command, Reply& reply);
    bool muxInventory(const AtCommand& command, Reply& reply);
    bool inventoryReport(const AtCommand& command, Reply& reply);
    bool startSingle(const AtCommand& command, Reply& reply);
    bool startMux(const AtCommand& command, Reply& reply);
    bool startReport(const AtCommand& command, Reply& reply);
    bool stop(const AtCommand& command, Reply& reply);
    bool stopReport(const AtCommand& command, Reply& reply);

    bool start(UhfInventoryStream::Kind kind, const QByteArray& name, Reply& reply);
    // Appends one line per living tag in the antenna's field; returns how many.
    int sightings(int antenna, const QByteArray& prefix, Reply& reply);
    bool busy(const QByteArray& name, Reply& reply);

    static const CommandTable<UhfInventoryCommands>& table();

    UhfReaderState& m_state;
    ReaderContext& m_context;
    std::optional<UhfInventoryStream::Kind> m_running;
};

}  // namespace tagbench::sim
