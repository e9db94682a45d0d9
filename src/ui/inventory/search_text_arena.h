#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <string_view>
#include <vector>

namespace tagbench::ui {

// The lower-case search texts of every row in one block of UTF-8 bytes: a few dozen bytes a row
// instead of a string object each. A row's text is rewritten in place while it fits the room it
// has (a new sighting changes its count and time, rarely their length), else it moves to the end;
// the block is compacted once more than half of it is left-over room. A substring of UTF-8 texts
// is a substring of their characters, so a filter matches here as it would on the strings.
class SearchTextArena {
public:
    // Forgets every text; `rows` rows without one.
    void reset(qsizetype rows);
    void addRows(qsizetype rows);
    qsizetype rows() const { return static_cast<qsizetype>(m_slots.size()); }

    bool known(qsizetype row) const { return m_slots[static_cast<size_t>(row)].at >= 0; }
    // Stores the row's text, already in lower case.
    void set(qsizetype row, const QString& lowerText);
    // Whether the row's known text contains the needle (lower case, UTF-8).
    bool contains(qsizetype row, std::string_view needle) const;

    // Bytes held, left-over room included.
    size_t bytes() const { return m_bytes.size(); }

private:
    struct Slot {
        qsizetype at = -1;
        quint32 length = 0;
        quint32 room = 0;
    };
    void compact();

    std::deque<Slot> m_slots;
    std::vector<char> m_bytes;
    size_t m_live = 0;
};

}  // namespace tagbench::ui
