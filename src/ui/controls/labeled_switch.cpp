/*
 * Puts a label and a hand-painted checkable button in one row and reports only the operator's
 * flips. The button holds the on/off state, which value() and setValue() read and write directly.
 * Its toggled signal is passed on as the widget's own through a lambda that stays quiet while
 * setValue() has m_settingValue raised.
 */
#include "ui/controls/labeled_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/controls/plain_label.h"

namespace tagbench::ui {

namespace {

// A sliding on/off switch: a rounded track with a round knob, the track in the highlight colour
// while on.
class SwitchButton : public QAbstractButton {
public:
    explicit SwitchButton(QWidget* parent) : QAbstractButton(parent) {
        // Being checkable makes QAbstractButton flip the state and emit toggled by itself, so the
        // class only has to paint.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At 40 x 24 the track is 36 x 14, so a corner radius of 7 turns its ends into half
        // circles.
        const QRectF track = QRectF(rect()).adjusted(2, 5, -2, -5);
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        QColor trackColor = isChecked() ? palette().color(group, QPalette::Highlight)
                                        : palette().color(group, QPalette::Mid);
        trackColor.setAlphaF(isChecked() ? 0.55f : 0.8f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColor);
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);

        // At 40 x 24 the radius is 10 and the knob's centre sits at x = 12 when off and 28 when
        // on, 2 pixels clear of either end.
        const qreal radius = height() / 2.0 - 2;
        const qreal x = isChecked() ? width() - radius - 2 : radius + 2;
        painter.setBrush(isChecked() ? palette().color(group, QPalette::Highlight)
                                     : palette().color(group, QPalette::Light));
        painter.setPen(QPen(palette().color(group, QPalette::Mid), 0.8));
        painter.drawEllipse(QPointF(x, height() / 2.0), radius, radius);
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
    }
};

}  // namespace

LabeledSwitch::LabeledSwitch(const QString& label, QWidget* parent)
    : QWidget(parent), m_label(plainLabel(label, this)), m_switch(new SwitchButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A small margin on both sides of the label.
    m_label->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(m_label);
    layout->addWidget(m_switch);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_label->setBuddy(m_switch);
    m_switch->setAccessibleName(label);
    // Every flip that does not come from setValue() is the operator's: a click, the Space key, or
    // the accessibility toggle action, which flips the button without a click.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_settingValue) {
            emit toggled(on);
        }
    });
}

bool LabeledSwitch::value() const {
    return m_switch->isChecked();
}

void LabeledSwitch::setValue(bool on) {
    // setChecked() emits toggled before it returns, so the flag has to be up around the call.
    // Signals are not blocked: a slot connected to switchButton() itself still hears the change.
    m_settingValue = true;
    m_switch->setChecked(on);
    m_settingValue = false;
}

void LabeledSwitch::setLabel(const QString& label) {
    m_label->setText(label);
    // The switch has no text of its own, so its accessible name must follow the label.
    m_switch->setAccessibleName(label);
}

QString LabeledSwitch::label() const {
    return m_label->text();
}

QAbstractButton* LabeledSwitch::switchButton() const {
    return m_switch;
}

}  // namespace tagbench::ui
