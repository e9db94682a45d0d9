/*
 * Declares the log category shared by the tag operation sources.
 */
#pragma once

#include <QLoggingCategory>

namespace tagbench::services {

Q_DECLARE_LOGGING_CATEGORY(lcTagOperations)

}  // namespace tagbench::services
