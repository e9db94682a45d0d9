#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace tagbench::services {

// Counts the tag operations that one dialog's screens have started and that have not ended yet.
// The reader takes one command at a time: whatever follows the dialog (deselecting the tag,
// restoring the reader's mode) waits until the last of them has ended, also when the dialog was
// closed while one was still running.
class TagOperationActivity {
    struct State {
        int running = 0;
        std::vector<std::coroutine_handle<>> waiting;
        std::function<void(bool busy)> busyChanged;
    };

public:
    // Held for the length of one operation; movable, released on destruction.
    class Hold {
    public:
        Hold(Hold&& other) noexcept = default;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

    private:
        friend class TagOperationActivity;
        explicit Hold(std::shared_ptr<State> state);
        void release();

        std::shared_ptr<State> m_state;
    };

    TagOperationActivity();

    Hold hold();
    bool busy() const { return m_state->running > 0; }
    // Told when the first operation starts and when the last one ends (true and false), and at
    // once when one is already running. One listener; a new one replaces the last.
    void setBusyListener(std::function<void(bool busy)> listener);
    // Ends once no operation is running; resumes from the event loop, never from inside the end
    // of an operation.
    QCoro::Task<void> whenIdle();

private:
    std::shared_ptr<State> m_state;
};

// Runs `task` under a hold of the activity: `hold` is released as soon as the task has ended,
// whether it returned or threw.
template <typename T>
QCoro::Task<T> heldWhileRunning(TagOperationActivity::Hold hold, QCoro::Task<T> task) {
    const TagOperationActivity::Hold held = std::move(hold);
    if constexpr (std::is_void_v<T>) {
        co_await task;
    } else {
        T result = co_await task;
        co_return result;
    }
}

}  // namespace tagbench::services
