#pragma once

#include <QLoggingCategory>

namespace tagbench {

Q_DECLARE_LOGGING_CATEGORY(lcTagOperations)

}  // namespace tagbench
