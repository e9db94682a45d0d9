/*
 * Defines the logging category behind lcParser, so its messages appear under "tagbench.parser".
 */
#include "reader/parser/parser_log.h"

namespace tagbench::reader {

Q_LOGGING_CATEGORY(lcParser, "tagbench.parser")

}  // namespace tagbench::reader
