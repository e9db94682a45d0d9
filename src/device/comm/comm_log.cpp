#include "device/comm/comm_log.h"

namespace tagbench {

Q_LOGGING_CATEGORY(lcComm, "tagbench.comm")

}  // namespace tagbench
