#pragma once

#include <QLoggingCategory>

namespace tagbench {

Q_DECLARE_LOGGING_CATEGORY(lcComm)

}  // namespace tagbench
