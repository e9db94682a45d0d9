#pragma once

#include <optional>

#include "command_table.h"
#include "hf_block_access.h"
#include "hf_ntag_config.h"

namespace tagbench::sim {

// NTAG 21x and Ultralight EV1 on the selected tag: password and acknowledge, the access,
// mirror, counter and modulation configuration, the NFC counter, the configuration lock and
// the permanent page and block locks. The configuration lives in the tag's configuration pages,
// so the block commands see every change and the same protection applies.
class HfNtagCommands {
public:
    explicit HfNtagCommands(HfReaderState& state) : m_state(state) {}

    std::optional<bool> execute(const AtCommand& command, Reply& reply);

private:
    bool setPassword(const AtCommand& command, Reply& reply);
    bool authenticate(const AtCommand& command, Reply& reply);
    bool getAccess(const AtCommand& command, Reply& reply);
    bool setAccess(const AtCommand& command, Reply& reply);
    bool getMirror(const AtCommand& command, Reply& reply);
    bool setMirror(const AtCommand& command, Reply& reply);
    bool getCounterConfig(const AtCommand& command, Reply& reply);
    bool setCounterConfig(const AtCommand& command, Reply& reply);
    bool getModulation(const AtCommand& command, Reply& reply);
    bool setModulation(const AtCommand& command, Reply& reply);
    bool readCounter(const AtCommand& command, Reply& reply);
    bool getLock(const AtCommand& command, Reply& reply);
    bool lockConfiguration(const AtCommand& command, Reply& reply);
    bool freezeLockBit(const AtCommand& command, Reply& reply);
    bool lockPage(const AtCommand& command, Reply& reply);

    // The selected tag when it has configuration pages (and, with `mirror`, the NTAG 21x
    // features); otherwise answers why and gives nullptr.
    HfTag* configurableTag(const QByteArray& name, Reply& reply, bool mirror = false);
    // The configuration as the reader reads it, under the tag's read protection.
    std::optional<NtagConfig> readConfig(const QByteArray& name, HfTag& tag, Reply& reply);
    // Writes both configuration pages back, under password protection and configuration lock.
    bool writeConfig(const QByteArray& name, HfTag& tag, const NtagConfig& config, Reply& reply);
    // A page a lock command may name: from the capability container to the last user page.
    std::optional<int> lockablePage(const QByteArray& name, HfTag& tag, const AtCommand& command,
                                    Reply& reply);

    static const CommandTable<HfNtagCommands>& table();

    HfReaderState& m_state;
};

}  // namespace tagbench::sim
