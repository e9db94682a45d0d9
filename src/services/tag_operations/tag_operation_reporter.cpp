#include "services/tag_operations/tag_operation_reporter.h"

#include "rfid/detached_task.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/tag_operations/tag_operations_log.h"

namespace tagbench {

TagOperationReporter::TagOperationReporter(TagOperationContext context)
    : m_context(std::move(context)) {}

void TagOperationReporter::succeed(const QString& notice) const {
    if (!notice.isEmpty()) {
        m_context.snackBar->showInfo(notice);
    }
}

void TagOperationReporter::fail(const QString& notice, const std::exception_ptr& error) const {
    m_context.snackBar->showError(notice);
    log(error ? notice + QStringLiteral(": ") + describeException(error) : notice);
}

void TagOperationReporter::fail(const QString& notice, const QString& logLine) const {
    m_context.snackBar->showError(notice);
    log(logLine);
}

void TagOperationReporter::log(const QString& line) const {
    qCCritical(lcTagOperations).noquote() << line;
}

}  // namespace tagbench
