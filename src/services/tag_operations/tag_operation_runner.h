#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "services/tag_operations/tag_notices.h"
#include "services/tag_operations/tag_operation_reporter.h"

namespace tagbench::services {

// The one shape of every tag operation of a reader family: find the reader and the selected row
// of the family's kinds, run the reader call on them, report the outcome. ReaderT is the reader
// interface (UhfReader, HfReader), RowT the row kind (UhfInventoryResult, HfInventoryResult).
template <typename ReaderT, typename RowT>
class TagOperationRunner : public TagOperationReporter {
public:
    struct Target {
        std::shared_ptr<ReaderT> reader;
        std::shared_ptr<RowT> row;
        // The EPC or UID that addresses the tag and names it in the notices.
        QString tag;
    };

    // Hand a named Call to run() and attempt(), never a lambda written into the call: g++ 12
    // destroys a lambda temporary of a co_await expression twice.
    template <typename T>
    using Call = std::function<QCoro::Task<T>(ReaderT& reader, const QString& tag)>;
    // What an attempt yields: the call's value, or nothing when it failed (false for calls
    // without a value).
    template <typename T>
    using Outcome = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    TagOperationRunner(TagOperationContext context, QString noRowNotice)
        : TagOperationReporter(std::move(context)), m_noRowNotice(std::move(noRowNotice)) {}

    // The reader and the selected row, when both are of this family. Otherwise reports
    // `withoutReader` (nothing when absent) or the missing selection, and returns nothing.
    std::optional<Target> target(const std::optional<QString>& withoutReader) const {
        auto reader = std::dynamic_pointer_cast<ReaderT>(context().reader());
        if (!reader) {
            if (withoutReader) {
                fail(*withoutReader);
            }
            return std::nullopt;
        }
        auto row = std::dynamic_pointer_cast<RowT>(context().selectedResult());
        if (!row) {
            fail(m_noRowNotice);
            return std::nullopt;
        }
        const QString tag = row->tagKey();
        return Target{std::move(reader), std::move(row), tag};
    }

    // Runs the call on the target. A failure is reported with the notices' failure text and
    // yields nothing; success is left to the caller.
    template <typename T>
    QCoro::Task<Outcome<T>> attempt(Target target, TagNotices notices, Call<T> call) const {
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await call(*target.reader, target.tag);
                co_return true;
            } else {
                auto result = co_await call(*target.reader, target.tag);
                co_return result;
            }
        } catch (...) {
            error = std::current_exception();
        }
        fail(notices.failureFor(error, target.tag), error);
        co_return Outcome<T>{};
    }

    // target(), attempt() and the success notice.
    template <typename T>
    QCoro::Task<Outcome<T>> run(TagNotices notices, Call<T> call) const {
        const std::optional<Target> found = target(notices.withoutReader);
        if (!found) {
            co_return Outcome<T>{};
        }
        Outcome<T> outcome = co_await attempt<T>(*found, notices, std::move(call));
        if (outcome) {
            succeed(notices.successFor(found->tag));
        }
        co_return outcome;
    }

private:
    QString m_noRowNotice;
};

}  // namespace tagbench::services
