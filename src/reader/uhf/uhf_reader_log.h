/*
 * Declares the UHF logging category, so including sources share one filter.
 */
#pragma once

#include <QLoggingCategory>

namespace tagbench::reader {

Q_DECLARE_LOGGING_CATEGORY(lcUhfReader)

}  // namespace tagbench::reader
