#include "services/inventory/inventory_list.h"

#include <atomic>

namespace tagbench::services {

size_t qHash(const InventoryList::Key& key, size_t seed) noexcept {
    return qHashMulti(seed, key.text, key.kind.hash_code());
}

void InventoryList::merge(const QList<rfid::InventoryResultPtr>& batch) {
    for (const rfid::InventoryResultPtr& row : batch) {
        if (!row) {
            continue;
        }
        // Positions are stored plus one, so that the slot a lookup creates (0) means "new tag" and
        // one hash lookup serves both cases.
        qsizetype& slot = m_positions[keyOf(*row)];
        if (slot == 0) {
            m_rows.append(row);
            slot = m_rows.size();
            continue;
        }
        rfid::InventoryResultPtr& listed = m_rows[slot - 1];
        // A sighting adds exactly one, whatever count the reader gave the new row.
        row->count = listed->count + 1;
        listed = row;
        if (m_replaced.size() == kKeptReplacements) {
            m_replacementsBefore += m_replaced.size();
            m_replaced.clear();
        }
        m_replaced.push_back(slot - 1);
    }
}

void InventoryList::clear() {
    m_rows.clear();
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
    m_positions.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // The first of equal keys wins, as a search from the top of the table would find it.
        qsizetype& slot = m_positions[keyOf(*m_rows[i])];
        if (slot == 0) {
            slot = i + 1;
        }
    }
}

}  // namespace tagbench::services
