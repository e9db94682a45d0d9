/*
 * Draws a round lamp with a label and turns clicks on it into tapped(). LedDisplay holds the
 * colour and the active and tappable flags; the lamp keeps only a pointer to it and asks for
 * shownColor() at each paint, so a change of colour or activity must also call update() on the
 * lamp. Clicks come back through lampClicked(), which drops them unless both flags are set.
 */
#include "ui/controls/led_display.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "ui/controls/plain_label.h"

namespace tagbench::ui {

namespace {

constexpr int kLedSize = 20;
constexpr int kGap = 4;

// Integer halves: (200, 0, 0) becomes (227, 127, 127). Alpha is left as it was.
QColor mixWithWhite(const QColor& color) {
    return QColor((color.red() + 255) / 2, (color.green() + 255) / 2, (color.blue() + 255) / 2,
                  color.alpha());
}

}  // namespace

// A button, so that the keyboard and the accessibility press action reach a tappable lamp.
class LedLamp : public QAbstractButton {
public:
    // LedDisplay befriends tagbench::ui::LedLamp, so this class must stay outside the unnamed
    // namespace to reach the private lampClicked().
    explicit LedLamp(LedDisplay* owner) : QAbstractButton(owner), m_owner(owner) {
        setFixedSize(kLedSize, kLedSize);
        connect(this, &QAbstractButton::clicked, owner, &LedDisplay::lampClicked);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = m_owner->shownColor();
        painter.setPen(QPen(fill.darker(130), 1));
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    LedDisplay* m_owner;
};

LedDisplay::LedDisplay(const QString& label, const QColor& color, Direction direction,
                       QWidget* parent)
    : QWidget(parent), m_color(color), m_lamp(new LedLamp(this)), m_label(plainLabel(label, this)) {
    // The two layout classes are siblings, so both arms are cast to their base to give the
    // conditional one type.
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
    // m_tappable is true already; the call is for the cursor and focus policy it sets on the lamp.
    setTappable(true);
    applyAccessibleName();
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
    applyAccessibleName();
}

void LedDisplay::setStateText(const QString& words) {
    if (words == m_stateText) {
        return;
    }
    m_stateText = words;
    applyAccessibleName();
}

// Label "Power" with state "on" gives "Power: on"; an empty state leaves the label alone. Must run
// after either part changes.
void LedDisplay::applyAccessibleName() {
    // A colour says nothing to a screen reader: the name carries the state in words.
    const QString name =
        m_stateText.isEmpty() ? label() : label() + QStringLiteral(": ") + m_stateText;
    setAccessibleName(name);
    m_lamp->setAccessibleName(name);
}

QString LedDisplay::label() const {
    return m_label->text();
}

void LedDisplay::setActive(bool active) {
    if (active == m_active) {
        return;
    }
    // Stored before the two calls below, since both the label style and the next paint read it.
    m_active = active;
    applyLabelStyle();
    m_lamp->update();
}

// The lamp is not disabled here: it still emits clicked, and lampClicked() drops the tap.
void LedDisplay::setTappable(bool tappable) {
    m_tappable = tappable;
    m_lamp->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_lamp->setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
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
    // Only the grey of an inactive label is set; every other colour comes from the palette in
    // force, so a theme switch reaches the label.
    QPalette palette;
    if (!m_active) {
        palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    }
    // For an active LED this palette sets no colour, which lifts an earlier grey.
    m_label->setPalette(palette);
}

}  // namespace tagbench::ui
