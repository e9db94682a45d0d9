#pragma once

#include <QColor>
#include <QIcon>

namespace tagbench::ui::icons {

// Small line icons drawn in code, in the given colour. Buttons that tint their icon (the
// outlined icon button) only use the shape.
QIcon check(const QColor& color = Qt::black);
QIcon closeCross(const QColor& color = Qt::black);
QIcon usb(const QColor& color = Qt::black);
QIcon networkCable(const QColor& color = Qt::black);
QIcon swipeRight(const QColor& color = Qt::black);
QIcon swipeLeft(const QColor& color = Qt::black);
QIcon thumbUp(const QColor& color = Qt::black);
QIcon thumbDown(const QColor& color = Qt::black);
QIcon search(const QColor& color = Qt::black);
QIcon refresh(const QColor& color = Qt::black);
QIcon lock(const QColor& color = Qt::black);
QIcon tune(const QColor& color = Qt::black);
QIcon deleteForever(const QColor& color = Qt::black);

}  // namespace tagbench::ui::icons
