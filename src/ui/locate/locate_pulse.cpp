/*
 * Paints a lamp from one flag and asks for a repaint only when that flag flips, so setLit() can be
 * called on every timer tick at little cost.
 */
#include "ui/locate/locate_pulse.h"

#include <QPainter>

namespace tagbench::ui {

LocatePulse::LocatePulse(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("locatePulse"));
    setFixedSize(kSize, kSize);
    setAccessibleName(QStringLiteral("Pulse"));
    setAccessibleDescription(QStringLiteral("Flashes faster as the signal grows"));
}

void LocatePulse::setLit(bool lit) {
    if (lit != m_lit) {
        m_lit = lit;
        update();
    }
}

void LocatePulse::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The inset of 2 leaves room for the 1.5 wide ring, half of which falls outside the ellipse;
    // 22 by 22 becomes 18 by 18.
    const QRectF lamp = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor ring = palette().color(QPalette::Text);
    ring.setAlpha(90);
    painter.setPen(QPen(ring, 1.5));
    painter.setBrush(m_lit ? palette().color(QPalette::Highlight) : Qt::transparent);
    painter.drawEllipse(lamp);
}

}  // namespace tagbench::ui
