#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tagbench::ui {

// Tells once that a window has been painted for the first time. The signal comes on the next
// turn of the event loop, after the paint has finished and the frame went to the screen.
class FirstFrameWatcher : public QObject {
    Q_OBJECT
public:
    explicit FirstFrameWatcher(QWidget* window, QObject* parent = nullptr);

signals:
    void firstFrameDrawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
};

}  // namespace tagbench::ui
