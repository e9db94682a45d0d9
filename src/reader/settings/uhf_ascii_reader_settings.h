#pragma once

#include "reader/settings/uhf_reader_settings.h"

namespace tagbench::reader {

// Marks the ASCII command family; it adds nothing to the UHF record.
class UhfAsciiReaderSettings : public UhfReaderSettings {
public:
    using UhfReaderSettings::UhfReaderSettings;
};

}  // namespace tagbench::reader
