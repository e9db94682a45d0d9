#pragma once

#include "reader/settings/hf_reader_settings.h"

namespace tagbench::reader {

// Marks the AT command family; it adds nothing to the HF record.
class HfAtReaderSettings : public HfReaderSettings {
public:
    HfAtReaderSettings() = default;
};

}  // namespace tagbench::reader
