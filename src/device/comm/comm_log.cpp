/*
 * Defines lcComm under the name tagbench.comm, which logging filter rules match.
 */
#include "device/comm/comm_log.h"

namespace tagbench::device {

Q_LOGGING_CATEGORY(lcComm, "tagbench.comm")

}  // namespace tagbench::device
