#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <utility>

#include <qcoro/qcorotask.h>

#include "rfid/tagbench_error.h"  // describeException, the text of an escaped exception

namespace tagbench::rfid {

Q_DECLARE_LOGGING_CATEGORY(lcAsync)

namespace detail {
template <typename T>
QCoro::Task<void> runDetached(QCoro::Task<T> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        qCWarning(lcAsync).noquote()
            << what << "failed:" << describeException(std::current_exception());
    }
}
}  // namespace detail

// Starts a task without waiting for it. A task dropped unawaited still runs to its end, but an
// exception escaping it would vanish without a trace; this logs it instead.
template <typename T>
void startDetached(QCoro::Task<T>&& task, const QString& what = QStringLiteral("background task")) {
    detail::runDetached(std::move(task), what);
}

}  // namespace tagbench::rfid
