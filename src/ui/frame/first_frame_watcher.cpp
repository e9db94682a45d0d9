/*
 * Listens to the window's events up to its first paint and then signals once.
 */
#include "ui/frame/first_frame_watcher.h"

#include <QEvent>
#include <QTimer>

namespace tagbench::ui {

FirstFrameWatcher::FirstFrameWatcher(QWidget* window, QObject* parent)
    : QObject(parent), m_window(window) {
    window->installEventFilter(this);
}

bool FirstFrameWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Paint) {
        m_window->removeEventFilter(this);
        // The filter runs before the window handles the paint, so the signal waits for the event
        // loop.
        QTimer::singleShot(0, this, &FirstFrameWatcher::firstFrameDrawn);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tagbench::ui
