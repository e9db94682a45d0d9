#pragma once

#include <exception>

#include <qcoro/qcorotask.h>

namespace tagbench::test {

// Runs the event loop until the task ends and returns what it threw (null when it succeeded).
// QCoro::waitFor alone would never return from a task that throws.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T>& task) {
    std::exception_ptr failure;
    auto probe = [](QCoro::Task<T>& awaited, std::exception_ptr& out) -> QCoro::Task<void> {
        try {
            co_await awaited;
        } catch (...) {
            out = std::current_exception();
        }
    };
    QCoro::waitFor(probe(task, failure));
    return failure;
}

}  // namespace tagbench::test
