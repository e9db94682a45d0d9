#pragma once

#include "rfid/tagbench_error.h"

namespace tagbench::rfid {

// NDEF data that cannot be read or a message that cannot be built; the message is one line that
// names the field and the limit it broke.
class NdefError : public TagbenchError {
public:
    using TagbenchError::TagbenchError;
};

}  // namespace tagbench::rfid
