/*
 * Storage side of an open-addressed hash table: growing re-inserts the used slots into a doubled
 * array.
 */
#include "services/inventory/merge_index.h"

#include <algorithm>

namespace tagbench::services {

namespace {

constexpr size_t kFirstSlots = 64;

}  // namespace

void MergeIndex::clear() {
    // Swapping with a temporary frees the memory; the next findOrAdd sees zero slots and grows
    // again.
    std::vector<Slot>().swap(m_slots);
    m_used = 0;
}

void MergeIndex::grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(std::max(kFirstSlots, old.size() * 2), Slot{});
    // Sizes run 64, 128, 256..., so the mask can replace a modulo.
    const size_t mask = m_slots.size() - 1;
    // The hashes are kept, so growing never reads a key.
    for (const Slot& slot : old) {
        if (slot.positionPlusOne == 0) {
            continue;
        }
        size_t at = slot.hash & mask;
        while (m_slots[at].positionPlusOne != 0) {
            at = (at + 1) & mask;
        }
        m_slots[at] = slot;
    }
}

}  // namespace tagbench::services
