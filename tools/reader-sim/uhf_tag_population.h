#pragma once

#include <QByteArray>
#include <QList>
#include <array>

namespace tagbench::sim {

enum class UhfBank { Epc, Tid, User, AccessPassword, KillPassword };
enum class LockState { Unlocked, Locked, PermaLocked };

// One simulated EPC Gen2 tag. Memory is kept as bytes; the hex forms are cached because every
// sighting prints them.
struct UhfTag {
    QByteArray epc;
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
    LockState& lock(UhfBank bank) { return locks[static_cast<std::size_t>(bank)]; }
    void refreshHex();
};

// The tags in front of the reader, generated from the seed so every run and every connection
// sees the same population.
class UhfTagPopulation {
public:
    UhfTagPopulation(int count, int antennas, quint32 seed);

    QList<UhfTag>& tags() { return m_tags; }
    const QList<UhfTag>& tags() const { return m_tags; }
    // Indices of the tags in the field of one antenna (counted from 1).
    const QList<int>& onAntenna(int antenna) const;
    // Living tags whose EPC, as upper-case hex, starts with the mask (any case).
    QList<int> matching(const QByteArray& maskHex) const;

private:
    QList<UhfTag> m_tags;
    QList<QList<int>> m_byAntenna;
};

}  // namespace tagbench::sim
