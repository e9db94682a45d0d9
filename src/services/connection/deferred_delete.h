#pragma once

#include <QObject>
#include <memory>
#include <utility>

namespace tagbench::services {

// Shared ownership of a QObject that is deleted from the event loop once the last owner lets go.
// Transports and devices are replaced from inside their own callbacks (an error handler that
// disconnects), so they must not be deleted while one of their functions is still on the stack.
template <typename T, typename... Args>
std::shared_ptr<T> makeDeferredShared(Args&&... args) {
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...),
                              [](T* object) { object->deleteLater(); });
}

}  // namespace tagbench::services
