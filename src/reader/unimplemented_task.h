#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "reader/reader_exceptions.h"

namespace tagbench::reader {

// A task that fails with UnimplementedException when awaited. The failure is raised inside the
// task, so a caller that starts it without awaiting gets no surprise throw from the call itself.
template <typename T>
QCoro::Task<T> unimplementedTask(QString operation) {
    throw UnimplementedException(std::move(operation));
    if constexpr (std::is_void_v<T>) {
        co_return;
    } else {
        co_return T{};
    }
}

}  // namespace tagbench::reader
