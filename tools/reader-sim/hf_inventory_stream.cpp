/*
 * Each round walks the positions of the moving field and ends with a closing line. Round state
 * lives in members, so a round cut short by the budget continues on the next call.
 */
#include "hf_inventory_stream.h"

namespace tagbench::sim {

void HfInventoryStream::produce(int budget, QByteArray& out) {
    const QList<HfTag>& tags = m_state.population.tags();
    MovingField& field = m_state.population.field();
    for (;;) {
        if (!m_inRound) {
            if (budget <= 0) {
                break;
            }
            field.beginRound(tags.size());
            m_inRound = true;
            m_position = 0;
            m_reported = 0;
        }
        const qsizetype end = field.count(tags.size());
        while (m_position < end && budget > 0) {
            const HfTag& tag = tags[field.at(m_position++, tags.size())];
            if (!m_state.answersInventory(tag)) {
                continue;
            }
            out.append("+CINV: ").append(tag.uidHex).append("\r\n");
            ++m_reported;
            --budget;
        }
        // The budget ran out mid-round, so m_position and m_reported are kept. With two answering
        // tags and budget 3, two lines, the closing line and one line of the next round come out.
        if (m_position < end) {
            break;
        }
        // A round in which no tag answered costs one unit as well.
        if (m_reported == 0) {
            if (budget <= 0) {
                break;
            }
            --budget;
        }
        out.append("+CINV: <ROUND FINISHED>\r\n");
        m_inRound = false;
    }
}

}  // namespace tagbench::sim
