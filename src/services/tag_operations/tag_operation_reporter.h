#pragma once

#include <QString>

#include "services/frame/operator_reporter.h"
#include "services/tag_operations/tag_operation_context.h"

namespace tagbench::services {

// Tells the operator how a tag operation ended; failures go to the tag operations' log.
class TagOperationReporter : public OperatorReporter {
public:
    explicit TagOperationReporter(TagOperationContext context);

    void succeed(const QString& notice) const;
    // Only the log line, for outcomes the operator must not be told about.
    void log(const QString& line) const { logError(line); }

    const TagOperationContext& context() const { return m_context; }

private:
    TagOperationContext m_context;
};

}  // namespace tagbench::services
