/*
 * Steps the window through the list: 3 of 8 tags start at 0, 3, 6, then 1.
 */
#include "moving_field.h"

namespace tagbench::sim {

void MovingField::beginRound(qsizetype total) {
    if (m_started && total > 0) {
        m_start = (m_start + count(total)) % total;
    }
    m_started = true;
}

}  // namespace tagbench::sim
