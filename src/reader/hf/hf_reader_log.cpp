/*
 * Defines the HF reader's logging category, with debug and info messages off by default.
 */
#include "reader/hf/hf_reader_log.h"

namespace tagbench::reader {

Q_LOGGING_CATEGORY(lcHfReader, "tagbench.reader.hf", QtWarningMsg)

}  // namespace tagbench::reader
