#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace tagbench::test {

// Delivers what was posted to the event loop (a queued resumption of a coroutine whose owner let
// it go, a deferred deletion) as the program's own loop would, round after round: a round
// delivers what the previous one posted, and a chain of hand-overs is a few links long.
inline void runPostedEvents() {
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

}  // namespace tagbench::test
