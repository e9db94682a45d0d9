#pragma once

#include <optional>

#include "command_table.h"
#include "uhf_reader_state.h"

namespace tagbench::sim {

// Tag memory and security: read, write, lock, unlock, permanent lock, kill and passwords. Each
// command addresses the living tags whose EPC starts with the mask and answers one line per tag.
// Offsets and lengths count bytes; a read length of 0 reads to the end of the bank.
class UhfMemoryCommands {
public:
    explicit UhfMemoryCommands(UhfReaderState& state) : m_state(state) {}

    std::optional<bool> execute(const AtCommand& command, Reply& reply);

private:
    bool read(const AtCommand& command, Reply& reply);
    bool write(const AtCommand& command, Reply& reply);
    bool lock(const AtCommand& command, Reply& reply);
    bool unlock(const AtCommand& command, Reply& reply);
    bool lockPermanently(const AtCommand& command, Reply& reply);
    bool kill(const AtCommand& command, Reply& reply);
    bool setPassword(const AtCommand& command, Reply& reply);

    // One lock-type command: bank, access password, mask; the outcome decides per tag.
    bool changeLock(const AtCommand& command, Reply& reply, QByteArray (*apply)(LockState& state));
    // Adds "<NO TAGS FOUND>" when nothing matched.
    bool noTags(const QList<int>& tags, const QByteArray& name, Reply& reply);

    static const CommandTable<UhfMemoryCommands>& table();

    UhfReaderState& m_state;
};

}  // namespace tagbench::sim
