#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <cstddef>
#include <memory>
#include <utility>

namespace tagbench::rfid {

// How many elements one turn of the event loop lets go of: a few milliseconds' worth of rows.
inline constexpr std::size_t kReleasedPerTurn = 20000;

// Lets go of the elements of a container a slice at a time, one slice per turn of the event
// loop, so that emptying a table of a million rows does not hold up the window for the time their
// destruction takes. The container (anything with empty() and pop_back()) is taken over at once;
// without an event loop it is let go of at once.
template <typename Container>
void releaseInSlices(Container&& items) {
    if constexpr (requires { items.isDetached(); }) {
        // Shared with another holder: dropping this reference costs nothing, and taking elements
        // out of it would copy them all first.
        if (!items.isDetached()) {
            return;
        }
    }
    auto held = std::make_shared<Container>(std::forward<Container>(items));
    QCoreApplication* loop = QCoreApplication::instance();
    if (held->empty() || !loop) {
        return;
    }
    struct Step {
        std::shared_ptr<Container> held;
        QCoreApplication* loop;
        void operator()() const {
            for (std::size_t i = 0; i < kReleasedPerTurn && !held->empty(); ++i) {
                held->pop_back();
            }
            if (!held->empty()) {
                QTimer::singleShot(0, loop, Step{held, loop});
            }
        }
    };
    QTimer::singleShot(0, loop, Step{std::move(held), loop});
}

}  // namespace tagbench::rfid
