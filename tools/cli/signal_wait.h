#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <type_traits>

namespace tagbench::cli {

// Awaits the next emission of a signal, or the end of a time limit, whichever comes first; the
// result tells which (true: the signal came). The waiting coroutine is resumed exactly once and
// from the event loop, however often the signal fires meanwhile: a service announcing several
// changes in a row must not resume a coroutine that already went on, nor one that is gone.
//
// Keep it named while awaiting it.
class SignalWait {
public:
    template <typename Sender, typename Signal>
    SignalWait(Sender* sender, Signal signal, std::chrono::milliseconds limit)
        : m_state(std::make_shared<State>()) {
        const std::weak_ptr<State> state = m_state;
        QObject::connect(sender, signal, &m_context, [state] { finish(state, true); });
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [state] { finish(state, false); });
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(limit);
    }
    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;

private:
    struct State {
        std::coroutine_handle<> waiting;
        bool finished = false;
        bool signalled = false;
    };

    struct Awaiter {
        State* state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { state->waiting = waiting; }
        bool await_resume() const noexcept { return state->signalled; }
    };
    static_assert(std::is_trivially_destructible_v<Awaiter>);

public:
    Awaiter operator co_await() & noexcept { return Awaiter{m_state.get()}; }

private:
    static void finish(const std::weak_ptr<State>& weak, bool signalled) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || state->finished || !state->waiting) {
            return;
        }
        state->finished = true;
        state->signalled = signalled;
        // Resumed from the event loop, not from inside the sender's own notification.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (const std::shared_ptr<State> alive = weak.lock()) {
                    alive->waiting.resume();
                }
            },
            Qt::QueuedConnection);
    }

    // Declared first, destroyed last: the connections die with the context before the state.
    std::shared_ptr<State> m_state;
    QObject m_context;
    QTimer m_timer;
};

}  // namespace tagbench::cli
