/*
 * Defines the logging category that filters UHF reader messages by name.
 */
#include "reader/uhf/uhf_reader_log.h"

namespace tagbench::reader {

Q_LOGGING_CATEGORY(lcUhfReader, "tagbench.reader.uhf")

}  // namespace tagbench::reader
