#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include "hf_tag.h"
#include "sim_options.h"

namespace tagbench::sim {

// The HF tags in front of the reader, generated from the seed so every run and every connection
// sees the same field. Kinds follow the fixed cycle of HfTagKinds; UIDs are unique.
class HfTagPopulation {
public:
    HfTagPopulation(int count, quint32 seed, const QList<SimOptions::MfcSectorKeys>& mfcKeys = {});

    QList<HfTag>& tags() { return m_tags; }
    const QList<HfTag>& tags() const { return m_tags; }
    // The tag with this UID (hex, any case); -1 when there is none.
    int indexOf(const QByteArray& uidHex) const;

private:
    QList<HfTag> m_tags;
    QHash<QByteArray, int> m_indexByUid;
};

}  // namespace tagbench::sim
