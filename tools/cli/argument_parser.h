#pragma once

#include <QStringList>

#include "invocation.h"
#include "reader_address.h"

namespace tagbench::cli {

// Reads the arguments after the program name against the command table. Throws UsageError for
// anything the table does not allow; values are checked by the commands themselves.
Invocation parseArguments(const QStringList& arguments);

}  // namespace tagbench::cli
