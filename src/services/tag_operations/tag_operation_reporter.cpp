/*
 * Connects the general operator reporter to the tag operations' reader lookup, snack bar and log
 * category, and leaves out success notices that are empty.
 */
#include "services/tag_operations/tag_operation_reporter.h"

#include "services/tag_operations/tag_operations_log.h"

namespace tagbench::services {

namespace {

OperatorReporter::Sinks tagOperationSinks(const TagOperationContext& context) {
    OperatorReporter::Sinks sinks;
    sinks.reader = context.reader;
    sinks.snackBar = context.snackBar;
    sinks.logLine = [](const QString& line) { qCCritical(lcTagOperations).noquote() << line; };
    return sinks;
}

}  // namespace

// The base is initialised before m_context, so the sinks copy from `context` before it is moved
// away.
TagOperationReporter::TagOperationReporter(TagOperationContext context)
    : OperatorReporter(tagOperationSinks(context)), m_context(std::move(context)) {}

void TagOperationReporter::succeed(const QString& notice) const {
    if (!notice.isEmpty()) {
        showInfo(notice);
    }
}

}  // namespace tagbench::services
