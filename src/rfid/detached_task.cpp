/*
 * Defines the logging category under which startDetached reports escaped exceptions.
 */
#include "rfid/detached_task.h"

namespace tagbench::rfid {

Q_LOGGING_CATEGORY(lcAsync, "tagbench.async")

}  // namespace tagbench::rfid
