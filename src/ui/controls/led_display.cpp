#include "ui/controls/led_display.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace tagbench {

namespace {

constexpr int kLedSize = 20;
constexpr int kGap = 4;

QColor mixWithWhite(const QColor& color) {
    return QColor((color.red() + 255) / 2, (color.green() + 255) / 2, (color.blue() + 255) / 2,
                  color.alpha());
}

}  // namespace

class LedLamp : public QWidget {
public:
    explicit LedLamp(LedDisplay* owner) : QWidget(owner), m_owner(owner) {
        setFixedSize(kLedSize, kLedSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = m_owner->shownColor();
        painter.setPen(QPen(fill.darker(130), 1));
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool tap = m_pressed && event->button() == Qt::LeftButton &&
                         rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        if (tap) {
            m_owner->lampClicked();
        }
    }

private:
    LedDisplay* m_owner;
    bool m_pressed = false;
};

LedDisplay::LedDisplay(const QString& label, const QColor& color, Direction direction,
                       QWidget* parent)
    : QWidget(parent), m_color(color), m_lamp(new LedLamp(this)), m_label(new QLabel(label, this)) {
    QBoxLayout* layout = direction == Direction::horizontal
                             ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                             : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kGap);
    if (direction == Direction::horizontal) {
        layout->addWidget(m_lamp, 0, Qt::AlignVCenter);
        layout->addWidget(m_label, 0, Qt::AlignVCenter);
    } else {
        layout->addWidget(m_label, 0, Qt::AlignHCenter);
        layout->addWidget(m_lamp, 0, Qt::AlignHCenter);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyLabelStyle();
}

QColor LedDisplay::shownColor() const {
    return m_active ? m_color : mixWithWhite(m_color);
}

void LedDisplay::setColor(const QColor& color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    m_lamp->update();
}

void LedDisplay::setLabel(const QString& label) {
    m_label->setText(label);
}

QString LedDisplay::label() const {
    return m_label->text();
}

void LedDisplay::setActive(bool active) {
    if (active == m_active) {
        return;
    }
    m_active = active;
    applyLabelStyle();
    m_lamp->update();
}

void LedDisplay::setTappable(bool tappable) {
    m_tappable = tappable;
    m_lamp->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QWidget* LedDisplay::lamp() const {
    return m_lamp;
}

void LedDisplay::lampClicked() {
    if (m_active && m_tappable) {
        emit tapped();
    }
}

void LedDisplay::applyLabelStyle() {
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, m_active ? this->palette().color(QPalette::WindowText)
                                                    : QColor(128, 128, 128));
    m_label->setPalette(palette);
}

}  // namespace tagbench
