/*
 * Keeps each row's text as a slot of offset, used length and reserved room into one byte block.
 * set() writes a text in place or at the end of the block, contains() searches the used bytes
 * alone, and compact() closes the gaps that moved texts leave. m_live sums the reserved rooms, so
 * the block size minus m_live is the waste.
 */
#include "ui/inventory/search_text_arena.h"

#include <cstring>

namespace tagbench::ui {

namespace {

// Room beyond a text's length, so that a count gaining a digit stays in place.
constexpr quint32 kSlack = 4;
// Left-over room below this is not worth a compaction.
constexpr size_t kMinWaste = 1 << 20;

}  // namespace

void SearchTextArena::reset(qsizetype rows) {
    m_slots.assign(static_cast<size_t>(rows), Slot{});
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<char>().swap(m_bytes);
    m_live = 0;
}

void SearchTextArena::addRows(qsizetype rows) {
    m_slots.resize(m_slots.size() + static_cast<size_t>(rows));
}

void SearchTextArena::set(qsizetype row, const QString& lowerText) {
    const QByteArray text = lowerText.toUtf8();
    const auto length = static_cast<quint32>(text.size());
    Slot& slot = m_slots[static_cast<size_t>(row)];
    // A 40-byte text gets room for 44, so a 43-byte successor stays in place and a 45-byte one
    // moves.
    if (slot.at >= 0 && length <= slot.room) {
        std::memcpy(m_bytes.data() + slot.at, text.constData(), length);
        slot.length = length;
        return;
    }
    if (slot.at >= 0) {
        m_live -= slot.room;
    }
    slot.at = static_cast<qsizetype>(m_bytes.size());
    slot.length = length;
    slot.room = length + kSlack;
    m_bytes.insert(m_bytes.end(), text.cbegin(), text.cend());
    m_bytes.resize(m_bytes.size() + kSlack);
    m_live += slot.room;
    // With 3 MiB live, compaction waits for more than 3 MiB of waste, so its cost is spread over
    // many moves.
    if (m_bytes.size() - m_live > std::max(m_live, kMinWaste)) {
        compact();
    }
}

bool SearchTextArena::contains(qsizetype row, std::string_view needle) const {
    const Slot& slot = m_slots[static_cast<size_t>(row)];
    if (slot.at < 0) {
        return false;
    }
    return std::string_view(m_bytes.data() + slot.at, slot.length).find(needle) !=
           std::string_view::npos;
}

void SearchTextArena::compact() {
    std::vector<char> packed;
    packed.reserve(m_live);
    for (Slot& slot : m_slots) {
        if (slot.at < 0) {
            continue;
        }
        const qsizetype at = static_cast<qsizetype>(packed.size());
        // The whole room is copied, slack included, so m_live stays correct.
        packed.insert(packed.end(), m_bytes.begin() + slot.at,
                      m_bytes.begin() + slot.at + slot.room);
        slot.at = at;
    }
    m_bytes.swap(packed);
}

}  // namespace tagbench::ui
