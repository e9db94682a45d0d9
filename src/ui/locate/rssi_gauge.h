#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace tagbench::ui {

// The locate view's signal meter: a horizontal bar filled from the weak to the strong end of the
// locate scale, coloured from red through amber to green, with the scale's ends marked under it.
// Drawn from the palette, so it reads in the light and the dark theme. Screen readers get its
// name and the value in words as its description.
class RssiGauge : public QWidget {
    Q_OBJECT
public:
    explicit RssiGauge(QWidget* parent = nullptr);

    void setRssi(std::optional<double> rssi);
    std::optional<double> rssi() const { return m_rssi; }
    // 0..1, as drawn.
    double fraction() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> m_rssi;
    QString m_description;
};

}  // namespace tagbench::ui
