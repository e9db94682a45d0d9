#pragma once

#include "reader/settings/hf_reader_settings.h"

namespace tagbench::reader {

// Marks the ASCII command family; it adds nothing to the HF record.
class HfAsciiReaderSettings : public HfReaderSettings {
public:
    HfAsciiReaderSettings() = default;
};

}  // namespace tagbench::reader
