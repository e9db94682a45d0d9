#include "services/frame/frame_scheduler.h"

#include <QTimer>
#include <utility>

namespace tagbench::services {

void FrameScheduler::addPostFrameCallback(std::function<void()> callback) {
    if (!callback) {
        return;
    }
    if (m_firstFrameDrawn) {
        QTimer::singleShot(0, this, std::move(callback));
        return;
    }
    m_pending.push_back(std::move(callback));
}

void FrameScheduler::frameDrawn() {
    if (m_firstFrameDrawn) {
        return;
    }
    m_firstFrameDrawn = true;
    // Callbacks added while these run are queued behind them, keeping the order of scheduling.
    const auto pending = std::exchange(m_pending, {});
    for (const auto& callback : pending) {
        callback();
    }
    emit changed();
    emit firstFrameDrawn();
}

}  // namespace tagbench::services
