#include "services/tag_operations/tag_operations_log.h"

namespace tagbench {

Q_LOGGING_CATEGORY(lcTagOperations, "tagbench.tagoperations")

}  // namespace tagbench
