#pragma once

#include <libserialport.h>

#include "device/comm/comm_error.h"

namespace tagbench::device {

// The error behind a failed libserialport call: for SP_ERR_FAIL the operating system's error code
// and message (read on the calling thread), otherwise libserialport's own reason.
CommError serialPortError(sp_return result, const char* where);

// The text of libserialport's last error on this thread.
QString lastSerialPortErrorText();

}  // namespace tagbench::device
