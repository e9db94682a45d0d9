#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace tagbench::rfid {

// Resumes a waiting coroutine from the event loop, never from inside the signal or destructor
// that ended its wait: the coroutine may go on to drop or replace the object that is still
// running there. The resumption belongs to the application, so it happens even when that object
// is gone by then.
inline void resumeFromEventLoop(std::coroutine_handle<> waiting) {
    if (waiting && QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
}

namespace detail {

// Not trivially destructible: awaited by name only.
template <typename Sender, typename Owner, typename... Args>
struct SignalOrEndAwaiter {
    using Arguments = std::tuple<std::decay_t<Args>...>;

    Sender* sender;
    void (Owner::*signal)(Args...);
    std::optional<Arguments> arguments;
    QMetaObject::Connection fired;
    QMetaObject::Connection gone;

    bool await_ready() const noexcept { return sender == nullptr; }

    void await_suspend(std::coroutine_handle<> waiting) {
        fired = QObject::connect(sender, signal, [this, waiting](const Args&... values) {
            arguments.emplace(values...);
            end(waiting);
        });
        gone = QObject::connect(sender, &QObject::destroyed, [this, waiting] { end(waiting); });
    }

    std::optional<Arguments> await_resume() { return std::move(arguments); }

    void end(std::coroutine_handle<> waiting) {
        QObject::disconnect(fired);
        QObject::disconnect(gone);
        resumeFromEventLoop(waiting);
    }
};

}  // namespace detail

// Waits for `signal` of `sender` and hands back its arguments, or nothing when the sender is
// destroyed first (or is null). A plain wait on a signal never ends when its sender goes away:
// the waiting frame, and everything it holds, would stay suspended for good. Subscribed when
// called, so a signal sent right after the call is not missed.
template <typename Sender, typename Owner, typename... Args>
QCoro::Task<std::optional<std::tuple<std::decay_t<Args>...>>> signalOrEnd(
    Sender* sender, void (Owner::*signal)(Args...)) {
    detail::SignalOrEndAwaiter<Sender, Owner, Args...> wait{sender, signal, {}, {}, {}};
    auto arguments = co_await wait;
    co_return arguments;
}

}  // namespace tagbench::rfid
