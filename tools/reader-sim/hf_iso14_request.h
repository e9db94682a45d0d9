#pragma once

#include "hf_raw_answer.h"
#include "hf_reader_state.h"

namespace tagbench::sim {

// Raw ISO 14443-A requests to the selected tag: the Ultralight and NTAG commands READ, WRITE,
// GET_VERSION, READ_CNT and PWD_AUTH, and READ on an authenticated Mifare Classic sector. A tag
// that refuses answers with a 4-bit NAK, which the reader reports as "NAK".
class HfIso14Request {
public:
    explicit HfIso14Request(HfReaderState& state) : m_state(state) {}

    RawAnswer answer(const QByteArray& frame);

private:
    RawAnswer read(HfTag& tag, int block);
    RawAnswer write(HfTag& tag, const QByteArray& frame);
    RawAnswer readCounter(const HfTag& tag, const QByteArray& frame) const;
    RawAnswer authenticate(HfTag& tag, const QByteArray& frame);

    HfReaderState& m_state;
};

}  // namespace tagbench::sim
