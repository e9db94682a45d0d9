#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <typeindex>

#include "rfid/inventory_result.h"

namespace tagbench {

// The tag table in order of first sighting, with an index from tag key to position so that a
// merge costs the same whatever the table's length. A repeated tag keeps its place, takes the new
// row and counts one sighting more; UHF and HF rows never match each other; keys compare as exact,
// case-sensitive texts.
class InventoryList {
public:
    const QList<InventoryResultPtr>& rows() const { return m_rows; }
    qsizetype size() const { return m_rows.size(); }

    // Rows of the batch in order; a row may repeat a tag seen earlier in the same batch.
    void merge(const QList<InventoryResultPtr>& batch);
    void clear();
    // To be called after a listed row's key changed in place.
    void reindex();

private:
    struct Key {
        std::type_index kind;
        QString text;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept;

    static Key keyOf(const InventoryResult& row) { return {typeid(row), row.tagKey()}; }

    QList<InventoryResultPtr> m_rows;
    // Position + 1 of the first row of each key.
    QHash<Key, qsizetype> m_positions;
};

}  // namespace tagbench
