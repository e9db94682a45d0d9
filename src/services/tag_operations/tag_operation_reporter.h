#pragma once

#include <QString>
#include <exception>

#include "services/tag_operations/tag_operation_context.h"

namespace tagbench {

// Tells the operator how a tag operation ended and logs its failures.
class TagOperationReporter {
public:
    explicit TagOperationReporter(TagOperationContext context);

    void succeed(const QString& notice) const;
    // An error notice and an error log line; the log line carries the error's text, if any.
    void fail(const QString& notice, const std::exception_ptr& error = nullptr) const;
    // An error notice with a log line of its own.
    void fail(const QString& notice, const QString& logLine) const;
    // Only the log line, for outcomes the operator must not be told about.
    void log(const QString& line) const;

    const TagOperationContext& context() const { return m_context; }

private:
    TagOperationContext m_context;
};

}  // namespace tagbench
