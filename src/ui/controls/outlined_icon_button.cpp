/*
 * Paints a round button by hand and runs a stored callback when it is clicked. The callback also
 * decides the enabled state, so both are set together in setOnPressed(). The icon serves as a
 * stencil: its opacity gives the shape, and the colour is taken from the palette at paint time, so
 * it follows the theme and the disabled state.
 */
#include "ui/controls/outlined_icon_button.h"

#include <QPainter>

namespace tagbench::ui {

namespace {

constexpr int kSize = 40;
constexpr int kIconSize = 20;

// SourceIn keeps the alpha of the pixels already there and replaces their colour. Painting
// detaches the copy, so the caller's pixmap is left as it was.
QPixmap tinted(const QPixmap& shape, const QColor& color) {
    QPixmap result = shape;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

}  // namespace

OutlinedIconButton::OutlinedIconButton(const QIcon& icon, const QString& tooltip,
                                       std::function<void()> onPressed, QWidget* parent)
    : QToolButton(parent) {
    setIcon(icon);
    setIconSize(QSize(kIconSize, kIconSize));
    setFixedSize(kSize, kSize);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_onPressed) {
            // The handler may close or delete the widget that owns this button.
            const auto handler = m_onPressed;
            // The local copy keeps the callable and its captures alive until it returns, even if
            // the member is replaced or destroyed meanwhile.
            handler();
        }
    });
    // The click handler reads the member at each click, so a later setOnPressed() needs no new
    // connection.
    setOnPressed(std::move(onPressed));
}

void OutlinedIconButton::setOnPressed(std::function<void()> onPressed) {
    m_onPressed = std::move(onPressed);
    setEnabled(static_cast<bool>(m_onPressed));
}

void OutlinedIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // Pressed wins over hovered: the tint has 16 % opacity while down and 8 % under the pointer.
    if (isEnabled() && (isDown() || underMouse())) {
        QColor splash = palette().color(QPalette::WindowText);
        splash.setAlphaF(isDown() ? 0.16f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(splash);
        painter.drawEllipse(circle);
    }
    QColor outline = palette().color(group, QPalette::Shadow);
    if (!outline.isValid()) {
        outline = Qt::black;
    }
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);

    const qreal ratio = devicePixelRatioF();
    QPixmap shape = icon().pixmap(iconSize(), ratio);
    if (!shape.isNull()) {
        const QPixmap iconPixmap = tinted(shape, palette().color(group, QPalette::WindowText));
        // Pixmap sizes are in device pixels: at ratio 2 a 40 pixel pixmap measures 20 logical
        // units, which puts its corner at (40 - 20) / 2 = 10.
        const QSizeF logical = QSizeF(iconPixmap.size()) / iconPixmap.devicePixelRatio();
        const QPointF topLeft((width() - logical.width()) / 2, (height() - logical.height()) / 2);
        painter.drawPixmap(topLeft, iconPixmap);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawEllipse(circle.adjusted(2, 2, -2, -2));
    }
}

}  // namespace tagbench::ui
