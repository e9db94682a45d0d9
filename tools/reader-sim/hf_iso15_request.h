#pragma once

#include "hf_raw_answer.h"
#include "hf_reader_state.h"

namespace tagbench::sim {

// Raw ISO 15693 requests (flags, command code, UID when addressed, parameters), answered the
// way the tag answers them: a response frame starting with its flags byte, where an error is
// flags 01 and the error code. Addressed requests go to the tag with the UID (sent least
// significant byte first); the others go to the selected tag.
class HfIso15Request {
public:
    explicit HfIso15Request(HfReaderState& state) : m_state(state) {}

    RawAnswer answer(const QByteArray& frame);

private:
    RawAnswer readBlocks(HfTag& tag, int first, int count, bool withStatus);
    RawAnswer writeBlock(HfTag& tag, const QByteArray& parameters);
    RawAnswer lockBlock(HfTag& tag, int block);
    RawAnswer systemInformation(const HfTag& tag) const;

    HfReaderState& m_state;
};

}  // namespace tagbench::sim
