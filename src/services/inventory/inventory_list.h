#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rfid/inventory_result.h"
#include "services/inventory/merge_index.h"

namespace tagbench::services {

// The tag table in order of first sighting, with an index from tag key to position so that a
// merge costs the same whatever the table's length. A repeated tag keeps its place, takes the new
// row and counts one sighting more; UHF and HF rows never match each other; keys compare as exact,
// case-sensitive texts.
//
// A view that follows the table asks what changed since it last looked: the positions whose row
// was replaced (appended rows are the ones past the size it knows). Without an answer (the table
// was cleared, re-indexed or edited in place since, or more replacements came than are kept) it
// compares every row.
class InventoryList {
public:
    // Where a view stands in the table's history. Epochs are unique across all lists, so a mark
    // never matches another list.
    struct Mark {
        std::uint64_t epoch = 0;
        std::uint64_t replacements = 0;
        bool operator==(const Mark&) const = default;
    };

    const QList<rfid::InventoryResultPtr>& rows() const { return m_rows; }
    qsizetype size() const { return m_rows.size(); }

    // Rows of the batch in order; a row may repeat a tag seen earlier in the same batch.
    void merge(const QList<rfid::InventoryResultPtr>& batch);
    void clear();
    // To be called after a listed row's key changed in place.
    void reindex();
    // To be called after listed rows were changed in place otherwise.
    void markAllChanged() { forgetReplacements(); }

    Mark mark() const { return {m_epoch, m_replacementsBefore + m_replaced.size()}; }
    // The positions replaced since `since`, in order, possibly repeated; nothing when they are no
    // longer all known.
    std::optional<std::span<const qsizetype>> replacedSince(Mark since) const;

    // How many replacements are at least kept for views that have not looked yet (at most twice
    // as many are). Enough for a whole-population round of 100,000 tags, which a view takes in
    // over many frames.
    static constexpr size_t kKeptReplacements = 1 << 17;

private:
    static std::uint32_t hashOf(const rfid::InventoryResult& row);
    // The position of the first listed row of the same kind and key, or -1 after recording `next`
    // for that key.
    qsizetype findOrAdd(const rfid::InventoryResult& row, qsizetype next);
    void forgetReplacements();

    QList<rfid::InventoryResultPtr> m_rows;
    MergeIndex m_positions;
    // Positions replaced in this epoch, after the first m_replacementsBefore ones were dropped.
    std::vector<qsizetype> m_replaced;
    std::uint64_t m_replacementsBefore = 0;
    std::uint64_t m_epoch = newEpoch();
    static std::uint64_t newEpoch();
};

}  // namespace tagbench::services
