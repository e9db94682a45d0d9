/*
 * Turns the simulated tag population into the text lines of a continuous inventory, in portions
 * set by the caller's budget. The constructor fixes the line prefixes for the kind of run. After
 * that, produce alternates between beginRound, which picks the antenna and moves its field on, the
 * tag lines from appendTag, and the line that ends the round. The place within a round is kept in
 * members, so a round cut off by the budget resumes in the next call.
 */
#include "uhf_inventory_stream.h"

namespace tagbench::sim {

UhfInventoryStream::UhfInventoryStream(Kind kind, UhfReaderState& state, QRandomGenerator& random)
    : m_kind(kind), m_state(state), m_random(random) {
    switch (kind) {
        case Kind::Single:
            m_tagPrefix = "+CINV: ";
            m_cyclePrefix = "+CINV: ";
            break;
        case Kind::Mux:
            m_tagPrefix = "+CMINV: ";
            m_cyclePrefix = "+CMINV: ";
            break;
        case Kind::Report:
            // Report rows are collected until a plain continuous cycle end publishes them.
            m_tagPrefix = "+CINVR: ";
            m_cyclePrefix = "+CINV: ";
            break;
    }
}

void UhfInventoryStream::beginRound() {
    if (m_kind == Kind::Single) {
        m_antenna = m_state.inventoryAntenna;
    } else {
        const QList<int>& sequence = m_state.muxSequence;
        // The remainder is taken each round because the sequence may have shrunk meanwhile: step 2
        // in a sequence cut to two antennas becomes step 0. An empty sequence falls back to
        // antenna 1.
        m_muxStep = sequence.isEmpty() ? 0 : m_muxStep % sequence.size();
        m_antenna = sequence.value(m_muxStep, 1);
        ++m_muxStep;
    }
    m_state.population.field(m_antenna).beginRound(m_state.population.onAntenna(m_antenna).size());
    m_position = 0;
    m_reported = 0;
    m_inRound = true;
}

void UhfInventoryStream::appendTag(const UhfTag& tag, QByteArray& out) {
    out.append(m_tagPrefix);
    out.append(m_kind == Kind::Report ? m_state.reportLine(tag, m_antenna, m_random)
                                      : m_state.tagLine(tag, m_antenna, m_random));
    out.append("\r\n");
}

void UhfInventoryStream::produce(int budget, QByteArray& out) {
    const bool onlyNew = m_state.switches.onlyNewTags;
    bool sighted = false;
    for (;;) {
        if (!m_inRound) {
            if (budget <= 0) {
                break;
            }
            beginRound();
        }
        const QList<int>& before = m_state.population.onAntenna(m_antenna);
        const MovingField& field = m_state.population.field(m_antenna);
        // With only new tags, an antenna whose tags were all reported has nothing left to say.
        const qsizetype end =
            onlyNew && m_exhaustedAntennas.contains(m_antenna) ? 0 : field.count(before.size());
        // Absent or already seen tags advance the position at no cost. With three tags always in
        // the field and a budget of 5, one call writes three tags, the round end and two tags; the
        // next call goes on with the third.
        while (m_position < end && budget > 0) {
            const int index = before[field.at(m_position++, before.size())];
            const UhfTag& tag = m_state.population.tags()[index];
            if (!m_state.population.present(index) || (onlyNew && m_seen.contains(index))) {
                continue;
            }
            if (onlyNew) {
                m_seen.insert(index);
            }
            appendTag(tag, out);
            ++m_reported;
            --budget;
            sighted = true;
        }
        if (m_position < end) {
            break;
        }
        if (m_reported == 0) {
            if (budget <= 0) {
                break;
            }
            // This charge also keeps the loop finite: without it, a field where no tag answers
            // would produce round ends forever.
            --budget;
        }
        if (onlyNew) {
            m_exhaustedAntennas.insert(m_antenna);
        }
        // The end line itself is free, so a budget used up by the last tag of a round still closes
        // that round.
        out.append(m_cyclePrefix)
            .append("<ROUND FINISHED, ANT=")
            .append(QByteArray::number(m_antenna))
            .append(">\r\n");
        m_inRound = false;
    }
    if (sighted) {
        m_state.noteSighting();
    }
}

}  // namespace tagbench::sim
