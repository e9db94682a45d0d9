/*
 * Declares lcComm, the logging category the serial and TCP transports write to.
 */
#pragma once

#include <QLoggingCategory>

namespace tagbench::device {

Q_DECLARE_LOGGING_CATEGORY(lcComm)

}  // namespace tagbench::device
