#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include "hf_tag.h"
#include "moving_field.h"
#include "sim_options.h"

namespace tagbench::sim {

// The HF tags in front of the reader, generated from the seed so every run and every connection
// sees the same field. Kinds follow the fixed cycle of HfTagKinds; UIDs are unique.
class HfTagPopulation {
public:
    // `fieldSize` tags are in the field at a time; 0 puts all of them there.
    HfTagPopulation(int count, quint32 seed, const QList<SimOptions::MfcSectorKeys>& mfcKeys = {},
                    int fieldSize = 0);

    QList<HfTag>& tags() { return m_tags; }
    const QList<HfTag>& tags() const { return m_tags; }
    // The tag with this UID (hex, any case); -1 when there is none.
    int indexOf(const QByteArray& uidHex) const;
    // Which tags are in the field now.
    MovingField& field() { return m_field; }
    const MovingField& field() const { return m_field; }

private:
    QList<HfTag> m_tags;
    QHash<QByteArray, int> m_indexByUid;
    MovingField m_field;
};

}  // namespace tagbench::sim
