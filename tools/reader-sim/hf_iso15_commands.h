#pragma once

#include <optional>

#include "command_table.h"
#include "hf_reader_state.h"

namespace tagbench::sim {

// AFI and DSFID of the selected ISO 15693 tag: writing them and locking them for good.
class HfIso15Commands {
public:
    explicit HfIso15Commands(HfReaderState& state) : m_state(state) {}

    std::optional<bool> execute(const AtCommand& command, Reply& reply);

private:
    bool writeAfi(const AtCommand& command, Reply& reply);
    bool lockAfi(const AtCommand& command, Reply& reply);
    bool writeDsfid(const AtCommand& command, Reply& reply);
    bool lockDsfid(const AtCommand& command, Reply& reply);

    // "hh,flag": a byte as two hex digits and the option flag.
    bool writeByte(const QByteArray& name, const AtCommand& command, quint8 HfTag::*value,
                   bool HfTag::*locked, Reply& reply);
    // "flag".
    bool lockByte(const QByteArray& name, const AtCommand& command, bool HfTag::*locked,
                  Reply& reply);

    static const CommandTable<HfIso15Commands>& table();

    HfReaderState& m_state;
};

}  // namespace tagbench::sim
