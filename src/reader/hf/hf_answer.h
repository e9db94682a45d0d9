#pragma once

#include <optional>
#include <utility>

namespace tagbench::reader {

// How a query reads one response line of its own prefix. A malformed line becomes the reader
// text; a well-formed line whose numbers do not read leaves the query without a usable value.
template <typename T>
struct HfAnswer {
    bool wellFormed = false;
    std::optional<T> value;

    static HfAnswer malformed() { return {}; }
    static HfAnswer unusable() { return {true, std::nullopt}; }
    static HfAnswer of(T v) { return {true, std::move(v)}; }
};

}  // namespace tagbench::reader
