#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace tagbench::test {

// The one way the tests run a task to its end: its value (or that it ended, for a task without
// one) and what it threw. QCoro::waitFor alone never returns from a task that throws.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct Outcome<void> {
    bool done = false;
    std::exception_ptr error;
};

namespace detail {

// Takes the task by reference, so that a caller may keep it (failureOf below).
template <typename T>
QCoro::Task<void> runToItsEnd(QCoro::Task<T>& task, Outcome<T>& out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out.done = true;
        } else {
            T value = co_await task;
            out.value = std::move(value);
        }
    } catch (...) {
        out.error = std::current_exception();
    }
}

}  // namespace detail

template <typename T>
Outcome<T> outcomeOf(QCoro::Task<T> task) {
    Outcome<T> outcome;
    QCoro::waitFor(detail::runToItsEnd(task, outcome));
    return outcome;
}

// What the task threw (null when it succeeded); the task stays the caller's.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T>& task) {
    Outcome<T> outcome;
    QCoro::waitFor(detail::runToItsEnd(task, outcome));
    return outcome.error;
}

}  // namespace tagbench::test
