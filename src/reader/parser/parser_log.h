/*
 * Declares lcParser, so that several source files can log to one category.
 */
#pragma once

#include <QLoggingCategory>

namespace tagbench::reader {

Q_DECLARE_LOGGING_CATEGORY(lcParser)

}  // namespace tagbench::reader
