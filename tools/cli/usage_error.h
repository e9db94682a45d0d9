#pragma once

#include <QString>

#include "rfid/tagbench_error.h"

namespace tagbench::cli {

// The command line asks for something the tool cannot do: exit status 2, nothing is sent.
class UsageError : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
};

}  // namespace tagbench::cli
