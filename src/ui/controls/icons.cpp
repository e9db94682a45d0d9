/*
 * Draws the program's icons in code, each in the colour the caller passes. Every public function
 * hands a small drawing routine to draw(), which runs it once per size on a scaled painter, so the
 * shapes use grid coordinates and know nothing of pixels. Shapes that come in two directions share
 * one routine with a flag.
 */
#include "ui/controls/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace tagbench::ui::icons {

namespace {

// Icons are drawn on a 24 x 24 grid and rendered at two sizes so that they stay sharp.
QIcon draw(const QColor& color, const std::function<void(QPainter&)>& shape) {
    QIcon icon;
    for (const int size : {24, 48}) {
        QPixmap pixmap(size, size);
        // A new pixmap holds undefined content, so it has to be cleared before anything is drawn
        // on it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // At 48 pixels the factor is 2, so the pen of 2 units becomes 4 pixels wide and the lines
        // keep their proportions.
        painter.scale(size / 24.0, size / 24.0);
        painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        shape(painter);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void swipeArrow(QPainter& painter, bool right) {
    // A hand-free "swipe": a long arrow over two short motion lines.
    const qreal tip = right ? 21 : 3;
    const qreal tail = right ? 5 : 19;
    // The head's strokes run back from the tip against the direction of the arrow: from 21 to 16
    // when pointing right, from 3 to 8 when pointing left.
    const qreal back = right ? -5 : 5;
    painter.drawLine(QPointF(tail, 9), QPointF(tip, 9));
    painter.drawLine(QPointF(tip, 9), QPointF(tip + back, 5));
    painter.drawLine(QPointF(tip, 9), QPointF(tip + back, 13));
    // The motion lines are fractions of the signed length, so one formula serves both directions.
    // To the right they end at 14.6 and 10.6, to the left at 9.4 and 13.4.
    painter.drawLine(QPointF(tail, 15), QPointF(tail + (tip - tail) * 0.6, 15));
    painter.drawLine(QPointF(tail, 19), QPointF(tail + (tip - tail) * 0.35, 19));
}

void thumb(QPainter& painter, bool up) {
    if (!up) {
        // Together these map y to 24 - y, so the top of the cuff at 10 lands at 14. The transform
        // need not be undone, as draw() makes a new painter for each size.
        painter.translate(0, 24);
        painter.scale(1, -1);
    }
    painter.drawRect(QRectF(3, 10, 4, 11));
    QPainterPath hand;
    // The outline starts and ends at x = 7, the right edge of the cuff, which closes the shape
    // without a line of its own.
    hand.moveTo(7, 11);
    hand.lineTo(11, 3);
    hand.cubicTo(13, 3, 14, 4.5, 13.5, 6.5);
    hand.lineTo(13, 9.5);
    hand.lineTo(19, 9.5);
    hand.cubicTo(20.5, 9.5, 21.5, 11, 21, 12.5);
    hand.lineTo(19, 19.5);
    hand.cubicTo(18.6, 20.5, 18, 21, 17, 21);
    hand.lineTo(7, 21);
    painter.drawPath(hand);
}

}  // namespace

QIcon check(const QColor& color) {
    return draw(color, [](QPainter& p) {
        p.drawPolyline(QPolygonF({QPointF(4, 12.5), QPointF(9.5, 18), QPointF(20, 6.5)}));
    });
}

QIcon closeCross(const QColor& color) {
    return draw(color, [](QPainter& p) {
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
    });
}

QIcon usb(const QColor& color) {
    return draw(color, [color](QPainter& p) {
        p.drawLine(QPointF(12, 3), QPointF(12, 19));
        p.drawPolyline(QPolygonF({QPointF(9.5, 5.5), QPointF(12, 2.5), QPointF(14.5, 5.5)}));
        p.drawPolyline(QPolygonF({QPointF(12, 15), QPointF(6, 11), QPointF(6, 8)}));
        p.drawPolyline(QPolygonF({QPointF(12, 13), QPointF(18, 9.5), QPointF(18, 7)}));
        // Set after the lines, so that the three end marks are filled in the icon's colour.
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 20), 1.8, 1.8);
        p.drawEllipse(QPointF(6, 7), 1.3, 1.3);
        p.drawRect(QRectF(16.8, 5, 2.4, 2.4));
    });
}

QIcon networkCable(const QColor& color) {
    return draw(color, [](QPainter& p) {
        // An RJ45 plug seen from the front, with its cable leaving downwards.
        p.drawRect(QRectF(5, 4, 14, 11));
        p.drawRect(QRectF(9, 15, 6, 3));
        p.drawLine(QPointF(12, 18), QPointF(12, 22));
        // Four short contact strokes inside the upper part of the plug.
        for (const qreal x : {8.5, 11.0, 13.5, 16.0}) {
            p.drawLine(QPointF(x, 7), QPointF(x, 9));
        }
    });
}

QIcon swipeRight(const QColor& color) {
    return draw(color, [](QPainter& p) { swipeArrow(p, true); });
}

QIcon swipeLeft(const QColor& color) {
    return draw(color, [](QPainter& p) { swipeArrow(p, false); });
}

QIcon thumbUp(const QColor& color) {
    return draw(color, [](QPainter& p) { thumb(p, true); });
}

QIcon thumbDown(const QColor& color) {
    return draw(color, [](QPainter& p) { thumb(p, false); });
}

QIcon search(const QColor& color) {
    return draw(color, [](QPainter& p) {
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
    });
}

QIcon refresh(const QColor& color) {
    return draw(color, [](QPainter& p) {
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // arc runs from 30 to 330 degrees and leaves a gap of 60 degrees on the right for the
        // arrowhead.
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 300 * 16);
        // The corner at (19.5, 8.5) sits close to the arc's upper end, at about (18.9, 8).
        p.drawPolyline(QPolygonF({QPointF(19.5, 3.5), QPointF(19.5, 8.5), QPointF(14.5, 8.5)}));
    });
}

QIcon lock(const QColor& color) {
    return draw(color, [](QPainter& p) {
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 1.5, 1.5);
        // The upper half of an ellipse centred at (12, 9). It ends at x = 8 and x = 16, where two
        // short lines carry the shackle down to the body at y = 11.
        p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
        p.drawLine(QPointF(8, 9), QPointF(8, 11));
        p.drawLine(QPointF(16, 9), QPointF(16, 11));
        p.drawLine(QPointF(12, 15), QPointF(12, 17));
    });
}

QIcon tune(const QColor& color) {
    return draw(color, [color](QPainter& p) {
        // Three sliders with their knobs at different places.
        p.drawLine(QPointF(3, 6), QPointF(21, 6));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawLine(QPointF(3, 18), QPointF(21, 18));
        // The knobs are filled and drawn last, so they cover the slider lines beneath them.
        p.setBrush(color);
        p.drawEllipse(QPointF(16, 6), 2, 2);
        p.drawEllipse(QPointF(8, 12), 2, 2);
        p.drawEllipse(QPointF(13, 18), 2, 2);
    });
}

QIcon deleteForever(const QColor& color) {
    return draw(color, [](QPainter& p) {
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawPolyline(
            QPolygonF({QPointF(9, 6), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6)}));
        // The bin narrows from 12 units at the lid to 10 at the bottom, and its open top is closed
        // by the lid line at y = 6.
        p.drawPolyline(QPolygonF({QPointF(6, 6), QPointF(7, 21), QPointF(17, 21), QPointF(18, 6)}));
        p.drawLine(QPointF(9.5, 10.5), QPointF(14.5, 16.5));
        p.drawLine(QPointF(14.5, 10.5), QPointF(9.5, 16.5));
    });
}

}  // namespace tagbench::ui::icons
