#include "services/tag_operations/tag_operation_reporter.h"

#include "services/tag_operations/tag_operations_log.h"

namespace tagbench {

namespace {

OperatorReporter::Sinks sinksOf(const TagOperationContext& context) {
    OperatorReporter::Sinks sinks;
    sinks.reader = context.reader;
    sinks.snackBar = context.snackBar;
    sinks.logLine = [](const QString& line) { qCCritical(lcTagOperations).noquote() << line; };
    return sinks;
}

}  // namespace

TagOperationReporter::TagOperationReporter(TagOperationContext context)
    : OperatorReporter(sinksOf(context)), m_context(std::move(context)) {}

void TagOperationReporter::succeed(const QString& notice) const {
    if (!notice.isEmpty()) {
        showInfo(notice);
    }
}

}  // namespace tagbench
