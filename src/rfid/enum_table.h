#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

namespace tagbench::rfid {

// One value of a protocol enumeration with all of its words: the value's own name, the word the
// readers send and receive, and the text shown to the operator.
template <typename E>
struct EnumEntry {
    E value;
    QLatin1String name;
    QLatin1String word;
    QLatin1String text;
};

// Specialised once per enumeration with a constexpr `entries` array in declaration order, so that
// every word of an enumeration lives in exactly one table.
template <typename E>
struct EnumTable;

namespace detail {
template <typename E>
constexpr bool entriesInDeclarationOrder() {
    const auto& entries = EnumTable<E>::entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (static_cast<std::size_t>(entries[i].value) != i) {
            return false;
        }
    }
    return true;
}
}  // namespace detail

// Entry of a value. Out-of-range values (only reachable through casts) read as the last entry, the
// way the readers treat bank indexes above the known ones.
template <typename E>
constexpr const EnumEntry<E>& enumEntry(E value) {
    static_assert(detail::entriesInDeclarationOrder<E>(),
                  "enum table must follow declaration order");
    const auto& entries = EnumTable<E>::entries;
    const auto index = static_cast<std::size_t>(value);
    return entries[index < entries.size() ? index : entries.size() - 1];
}

template <typename E>
constexpr const auto& enumValues() {
    return EnumTable<E>::entries;
}

template <typename E>
QString enumName(E value) {
    return enumEntry(value).name;
}

template <typename E>
QString protocolWord(E value) {
    return enumEntry(value).word;
}

template <typename E>
QString displayText(E value) {
    return enumEntry(value).text;
}

// The value whose protocol word equals the text exactly (case-sensitive), or nothing.
template <typename E>
std::optional<E> fromProtocolWord(QStringView text) {
    for (const auto& entry : EnumTable<E>::entries) {
        if (text == entry.word) {
            return entry.value;
        }
    }
    return std::nullopt;
}

// The value whose display text equals the text exactly, or nothing.
template <typename E>
std::optional<E> fromDisplayText(QStringView text) {
    for (const auto& entry : EnumTable<E>::entries) {
        if (text == entry.text) {
            return entry.value;
        }
    }
    return std::nullopt;
}

}  // namespace tagbench::rfid
