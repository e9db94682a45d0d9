#pragma once

#include <QtGlobal>

namespace tagbench::sim {

// The part of a list of tags that is in the reader's field. Without a size, all of it; with one,
// a window of that many tags that walks through the list: every inventory round after the first
// moves it on by its own length, wrapping at the end, so the tags of one round leave and the next
// ones enter at the inventory's pace.
class MovingField {
public:
    explicit MovingField(int size = 0) : m_size(size) {}

    // Number of tags of a list of `total` in the field.
    qsizetype count(qsizetype total) const { return m_size > 0 && m_size < total ? m_size : total; }
    // Place in the list of the field's tag `i` (from 0, below count()).
    qsizetype at(qsizetype i, qsizetype total) const { return (m_start + i) % total; }
    // A round begins; from the second one on, the field has moved.
    void beginRound(qsizetype total);

private:
    int m_size;
    qsizetype m_start = 0;
    bool m_started = false;
};

}  // namespace tagbench::sim
