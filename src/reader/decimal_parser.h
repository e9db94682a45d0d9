#pragma once

#include <QStringView>
#include <optional>

namespace tagbench::reader {

// A whole text read as a decimal integer: an optional sign and one or more digits, nothing else
// (no blanks). Out of the int range, or anything else, gives nothing.
std::optional<int> parseDecimal(QStringView text);

}  // namespace tagbench::reader
