#pragma once

#include <QByteArray>

#include "hf_reader_state.h"
#include "stream_source.h"

namespace tagbench::sim {

// The unsolicited lines of a continuous HF inventory: rounds of "+CINV" lines with one UID each,
// every round closed by a "ROUND FINISHED" line. Mode and AFI filter are read live, so a change
// made while the inventory runs applies at once; each round moves the field on.
class HfInventoryStream final : public StreamSource {
public:
    explicit HfInventoryStream(HfReaderState& state) : m_state(state) {}

    void produce(int budget, QByteArray& out) override;

private:
    HfReaderState& m_state;
    bool m_inRound = false;
    qsizetype m_position = 0;
    int m_reported = 0;
};

}  // namespace tagbench::sim
