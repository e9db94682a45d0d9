#pragma once

#include <QString>
#include <exception>

#include "reader/parser/parser.h"

namespace tagbench::reader {

// Judges a finished command of a UHF reader. The time-out comes first; "<NO TAGS FOUND>" as the
// reader text fails even after "OK", because UHF readers end tag-less commands with "OK".
void handleUhfExitCode(CmdExitCode code, const QString& readerText);

// Judges a finished command of an HF reader. An error the operation prepared from a response line
// wins whatever the exit code, since HF readers report some failures in a line followed by "OK".
void handleHfExitCode(CmdExitCode code, const QString& readerText,
                      const std::exception_ptr& prepared = nullptr);

}  // namespace tagbench::reader
