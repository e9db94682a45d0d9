#pragma once

#include <QByteArray>
#include <QList>
#include <array>

#include "moving_field.h"

namespace tagbench::sim {

enum class UhfBank { Epc, Tid, User, AccessPassword, KillPassword, Pc };
enum class LockState { Unlocked, Locked, PermaLocked };

// One simulated EPC Gen2 tag. Memory is kept as bytes; the hex forms are cached because every
// sighting prints them. The EPC bank holds as many bytes as the tag's EPC memory; the length
// bits of the PC word (its top five bits, in words) say how many of them the tag reports.
struct UhfTag {
    QByteArray epc;
    QByteArray pc;  // two bytes
    QByteArray tid;
    QByteArray user;
    quint32 accessPassword = 0;
    quint32 killPassword = 0;
    std::array<LockState, 5> locks{};
    bool killed = false;
    int antenna = 1;  // the antenna whose field the tag sits in
    int rssi = -60;   // at full power, before the per-sighting jitter
    QByteArray epcHex;
    QByteArray tidHex;

    QByteArray& memory(UhfBank bank);
    // The PC word belongs to the EPC bank and shares its lock.
    LockState& lock(UhfBank bank) {
        return locks[static_cast<std::size_t>(bank == UhfBank::Pc ? UhfBank::Epc : bank)];
    }
    // Bytes of EPC the PC word announces.
    int epcLength() const;
    void refreshHex();
};

// Which tags are in front of the antennas: `plan[k]` fresh tags of the population, in order, for
// the k-th period of `period` inventory commands; afterwards none. Without a plan every tag is.
struct FieldPlan {
    QList<int> plan;
    int period = 1;
};

// The tags in front of the reader, generated from the seed so every run and every connection
// sees the same population.
class UhfTagPopulation {
public:
    // EPC memory sizes in bits are given per tag, the list repeated over the population; every
    // tag starts with a 96-bit EPC. `fieldSize` tags of each antenna are in its field at a time;
    // 0 puts all of them there.
    UhfTagPopulation(int count, int antennas, quint32 seed, const QList<int>& epcMemoryBits = {},
                     FieldPlan field = {}, int fieldSize = 0);

    QList<UhfTag>& tags() { return m_tags; }
    const QList<UhfTag>& tags() const { return m_tags; }
    // Indices of the tags before one antenna (counted from 1).
    const QList<int>& onAntenna(int antenna) const;
    // Which of those are in the field now (antennas outside the model have an empty list).
    MovingField& field(int antenna);
    // Living tags whose EPC, as upper-case hex, starts with the mask (any case), in the field.
    QList<int> matching(const QByteArray& maskHex) const;
    // Alive and in the field.
    bool present(int index) const;
    // An inventory command begins: the field plan moves on by one inventory.
    void noteInventory() { ++m_inventories; }

private:
    QList<UhfTag> m_tags;
    QList<QList<int>> m_byAntenna;
    QList<MovingField> m_fields;
    FieldPlan m_field;
    // Start of each period's tags in the population, one more entry than the plan.
    QList<int> m_periodStart;
    int m_inventories = 0;
};

}  // namespace tagbench::sim
