#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace tagbench::services {

// Work that must wait until the window has drawn its first frame (the application folder name,
// loading the last connection settings). Callbacks run once, in the order they were added.
class FrameScheduler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Before the first frame the callback waits for it; afterwards it runs on the next turn of the
    // event loop, never inside the caller.
    void addPostFrameCallback(std::function<void()> callback);

    // Called by the user interface once a frame is on screen; only the first call has an effect.
    void frameDrawn();
    bool isFirstFrameDrawn() const { return m_firstFrameDrawn; }

signals:
    void changed();
    // After the callbacks that were waiting for the first frame have run.
    void firstFrameDrawn();

private:
    bool m_firstFrameDrawn = false;
    std::vector<std::function<void()>> m_pending;
};

}  // namespace tagbench::services
