/*
 * Draws a turning three-quarter arc. The timer moves m_angle on by 30 degrees every 50 ms, so a
 * full turn takes 12 steps or 600 ms; the show and hide events start and stop it.
 */
#include "ui/main/busy_indicator.h"

#include <QPainter>

namespace tagbench::ui {

BusyIndicator::BusyIndicator(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2.5, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // angle makes the arc turn clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

}  // namespace tagbench::ui
