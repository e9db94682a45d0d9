#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QSet>

#include "stream_source.h"
#include "uhf_reader_state.h"

namespace tagbench::sim {

// The unsolicited lines of a continuous UHF inventory: rounds of tag lines, each closed by a
// "ROUND FINISHED" line naming its antenna. Antenna choice and switches are read live, so a
// change made while the inventory runs applies from the next round on; each round moves the field
// on.
class UhfInventoryStream final : public StreamSource {
public:
    enum class Kind { Single, Mux, Report };

    UhfInventoryStream(Kind kind, UhfReaderState& state, QRandomGenerator& random);

    void produce(int budget, QByteArray& out) override;
    Kind kind() const { return m_kind; }

private:
    void beginRound();
    void appendTag(const UhfTag& tag, QByteArray& out);

    Kind m_kind;
    UhfReaderState& m_state;
    QRandomGenerator& m_random;
    QByteArray m_tagPrefix;
    QByteArray m_cyclePrefix;

    bool m_inRound = false;
    int m_antenna = 1;
    int m_muxStep = 0;
    qsizetype m_position = 0;
    int m_reported = 0;
    // Only-new-tags bookkeeping for this run.
    QSet<int> m_seen;
    QSet<int> m_exhaustedAntennas;
};

}  // namespace tagbench::sim
