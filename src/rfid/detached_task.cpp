#include "rfid/detached_task.h"

namespace tagbench {

Q_LOGGING_CATEGORY(lcAsync, "tagbench.async")

}  // namespace tagbench
