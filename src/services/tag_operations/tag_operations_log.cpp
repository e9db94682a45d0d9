/*
 * Defines the log category that failed tag operations write to.
 */
#include "services/tag_operations/tag_operations_log.h"

namespace tagbench::services {

Q_LOGGING_CATEGORY(lcTagOperations, "tagbench.tagoperations")

}  // namespace tagbench::services
