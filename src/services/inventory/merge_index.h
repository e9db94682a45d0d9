#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace tagbench::services {

// Where the first row of each tag key sits in the table: an open-addressed table of two 32-bit
// words per slot (the key's hash and the position + 1), at most half full. The keys themselves
// stay in the rows; a lookup compares the candidate rows' keys through the caller. That is 16 to
// 32 bytes a row, where a hash of key copies costs several times that.
class MergeIndex {
public:
    // The position recorded for the key, or -1 after recording `next` for it. `sameKey(position)`
    // tells whether the row at a position recorded under the same hash has the key.
    template <typename SameKey>
    qsizetype findOrAdd(std::uint32_t hash, qsizetype next, const SameKey& sameKey) {
        if ((m_used + 1) * 2 > m_slots.size()) {
            grow();
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.positionPlusOne == 0) {
                slot = {hash, static_cast<std::uint32_t>(next + 1)};
                ++m_used;
                return -1;
            }
            if (slot.hash == hash && sameKey(static_cast<qsizetype>(slot.positionPlusOne) - 1)) {
                return static_cast<qsizetype>(slot.positionPlusOne) - 1;
            }
        }
    }

    void clear();
    qsizetype size() const { return static_cast<qsizetype>(m_used); }
    size_t slotCount() const { return m_slots.size(); }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t positionPlusOne = 0;
    };
    void grow();

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

}  // namespace tagbench::services
