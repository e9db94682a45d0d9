/*
 * Turns the end of a reader command into an exception or a plain return, with a different order of
 * checks for UHF and HF readers.
 */
#include "reader/exit_code_handler.h"

#include "reader/reader_exceptions.h"

namespace tagbench::reader {

namespace {

const QString kNoTagsFound = QStringLiteral("<NO TAGS FOUND>");

[[noreturn]] void failWith(const QString& readerText) {
    throw ReaderException(QStringLiteral("Command failed with: ") + readerText);
}

}  // namespace

void handleUhfExitCode(CmdExitCode code, const QString& readerText) {
    if (code == CmdExitCode::timeout) {
        throw ReaderTimeoutException();
    }
    // Tested before the general failure, so a tag-less command gives the same exception whether
    // its code is ok or an error.
    if (readerText == kNoTagsFound) {
        throw ReaderNoTagsException();
    }
    if (code != CmdExitCode::ok) {
        failWith(readerText);
    }
}

void handleHfExitCode(CmdExitCode code, const QString& readerText,
                      const std::exception_ptr& prepared) {
    // A null pointer, the default, leaves the verdict to the exit code.
    if (prepared) {
        std::rethrow_exception(prepared);
    }
    if (code == CmdExitCode::timeout) {
        throw ReaderTimeoutException();
    }
    if (code != CmdExitCode::ok) {
        failWith(readerText);
    }
}

}  // namespace tagbench::reader
