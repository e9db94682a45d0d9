#include "services/inventory/inventory_list.h"

#include <atomic>
#include <typeinfo>
#include <utility>

#include "rfid/deferred_release.h"

namespace tagbench::services {

std::uint32_t InventoryList::hashOf(const rfid::InventoryResult& row) {
    const size_t hash = qHashMulti(0, row.tagKey(), typeid(row).hash_code());
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

qsizetype InventoryList::findOrAdd(const rfid::InventoryResult& row, qsizetype next) {
    return m_positions.findOrAdd(hashOf(row), next, [&](qsizetype position) {
        const rfid::InventoryResult& listed = *m_rows[position];
        return typeid(listed) == typeid(row) && listed.tagKey() == row.tagKey();
    });
}

void InventoryList::merge(const QList<rfid::InventoryResultPtr>& batch) {
    for (const rfid::InventoryResultPtr& row : batch) {
        if (!row) {
            continue;
        }
        const qsizetype position = findOrAdd(*row, m_rows.size());
        if (position < 0) {
            m_rows.append(row);
            continue;
        }
        rfid::InventoryResultPtr& listed = m_rows[position];
        row->continueFrom(*listed);
        listed = row;
        if (m_replaced.size() == 2 * kKeptReplacements) {
            // The older half goes, so that a view up to kKeptReplacements behind always learns
            // what changed: were all of them dropped, a view one step behind would compare every
            // row once in so many sightings, a stall of a whole table.
            m_replaced.erase(m_replaced.begin(),
                             m_replaced.begin() + static_cast<qsizetype>(kKeptReplacements));
            m_replacementsBefore += kKeptReplacements;
        }
        m_replaced.push_back(position);
    }
}

void InventoryList::clear() {
    // A million rows take a while to let go of; the window need not wait for it.
    rfid::releaseInSlices(std::exchange(m_rows, {}));
    m_positions.clear();
    forgetReplacements();
}

std::uint64_t InventoryList::newEpoch() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

void InventoryList::forgetReplacements() {
    m_epoch = newEpoch();
    m_replaced.clear();
    m_replacementsBefore = 0;
}

std::optional<std::span<const qsizetype>> InventoryList::replacedSince(Mark since) const {
    if (since.epoch != m_epoch || since.replacements < m_replacementsBefore ||
        since.replacements > m_replacementsBefore + m_replaced.size()) {
        return std::nullopt;
    }
    return std::span<const qsizetype>(m_replaced)
        .subspan(static_cast<size_t>(since.replacements - m_replacementsBefore));
}

void InventoryList::reindex() {
    forgetReplacements();
    m_positions.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // The first of equal keys wins, as a search from the top of the table would find it.
        findOrAdd(*m_rows[i], i);
    }
}

}  // namespace tagbench::services
