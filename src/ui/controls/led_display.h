#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace tagbench::ui {

// A round LED of 20 x 20 with its label, beside it or above it. An inactive LED is shown faded
// (its colour mixed half and half with white, a grey label) and ignores taps.
class LedDisplay : public QWidget {
    Q_OBJECT
public:
    enum class Direction { horizontal, vertical };

    LedDisplay(const QString& label, const QColor& color,
               Direction direction = Direction::horizontal, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // The colour the LED is drawn in: the colour itself, or faded while inactive.
    QColor shownColor() const;

    void setLabel(const QString& label);
    QString label() const;
    // The state in words ("on", "selected"), added to the accessible name after the label.
    void setStateText(const QString& words);

    void setActive(bool active);
    bool isActive() const { return m_active; }

    // false: taps are ignored even while active.
    void setTappable(bool tappable);
    bool isTappable() const { return m_tappable; }

    QWidget* lamp() const;
    QLabel* labelWidget() const { return m_label; }

signals:
    void tapped();

private:
    friend class LedLamp;
    void lampClicked();
    void applyLabelStyle();
    void applyAccessibleName();

    QColor m_color;
    bool m_active = true;
    bool m_tappable = true;
    QString m_stateText;
    QWidget* m_lamp;
    QLabel* m_label;
};

}  // namespace tagbench::ui
