#pragma once

#include <QString>
#include <optional>

namespace tagbench::reader {

// The radio interface of an HF reader in ISO 15693 mode.
struct HfRadioInterface {
    std::optional<int> modulation;      // 10 or 100 (percent)
    std::optional<QString> subcarrier;  // "SINGLE" or "DOUBLE"
};

}  // namespace tagbench::reader
