#include "services/tag_operations/tag_operation_activity.h"

#include <QCoreApplication>
#include <type_traits>
#include <utility>

namespace tagbench::services {

namespace {

struct IdleAwaiter {
    std::vector<std::coroutine_handle<>>* waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { waiting->push_back(handle); }
    void await_resume() const noexcept {}
};
static_assert(std::is_trivially_destructible_v<IdleAwaiter>);

}  // namespace

TagOperationActivity::Hold::Hold(std::shared_ptr<State> state) : m_state(std::move(state)) {
    if (++m_state->running == 1 && m_state->busyChanged) {
        const std::function<void(bool)> listener = m_state->busyChanged;
        listener(true);
    }
}

TagOperationActivity::Hold& TagOperationActivity::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

TagOperationActivity::Hold::~Hold() {
    release();
}

void TagOperationActivity::Hold::release() {
    const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
    if (!state || --state->running > 0) {
        return;
    }
    if (state->busyChanged) {
        // Called on a copy: the listener may replace itself.
        const std::function<void(bool)> listener = state->busyChanged;
        listener(false);
    }
    // A waiting coroutine keeps the state alive, and QCoro ends a started coroutine before it
    // frees it, so the handles stay valid until they are resumed.
    for (const std::coroutine_handle<> handle : std::exchange(state->waiting, {})) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
}

TagOperationActivity::TagOperationActivity() : m_state(std::make_shared<State>()) {}

void TagOperationActivity::setBusyListener(std::function<void(bool busy)> listener) {
    m_state->busyChanged = std::move(listener);
    if (m_state->busyChanged && busy()) {
        m_state->busyChanged(true);
    }
}

TagOperationActivity::Hold TagOperationActivity::hold() {
    return Hold(m_state);
}

QCoro::Task<void> TagOperationActivity::whenIdle() {
    const std::shared_ptr<State> state = m_state;
    // An operation that ends may be followed at once by the next one of the same screen.
    while (state->running > 0) {
        IdleAwaiter awaiter{&state->waiting};
        co_await awaiter;
    }
}

}  // namespace tagbench::services
