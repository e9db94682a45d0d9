/*
 * Draws a horizontal bar whose length and colour both follow the RSSI, with the two ends of the
 * scale written below. setRssi() stores the reading, updates the description for assistive tools
 * and asks for a repaint; paintEvent() then works out the filled part from m_rssi through
 * locate_scale.
 */
#include "ui/locate/rssi_gauge.h"

#include <QAccessible>
#include <QPainter>
#include <cmath>

#include "ui/locate/locate_scale.h"

namespace tagbench::ui {

namespace {

constexpr int kBarHeight = 28;
constexpr int kRadius = 6;
constexpr int kTickGap = 4;

// Red at the weak end, amber in the middle, green at the strong end; saturated enough to stand
// out on a white and on a near-black background alike.
QColor fillColour(double fraction) {
    // Hue runs from 0 (red) to 1/3 (green): a fraction of 0.5 gives 1/6, which is 60 degrees.
    return QColor::fromHsvF(static_cast<float>(fraction / 3.0), 0.85f, 0.85f);
}

}  // namespace

RssiGauge::RssiGauge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rssiGauge"));
    setAccessibleName(QStringLiteral("Signal strength"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // m_description is still empty here, so this call also sets the first description, "No
    // signal".
    setRssi(std::nullopt);
}

void RssiGauge::setRssi(std::optional<double> rssi) {
    m_rssi = rssi;
    const QString description = locate_scale::rssiText(rssi);
    // Compares the rounded text, so assistive tools are told of a change only when the whole dBm
    // value differs: -52.1 to -52.4 stays quiet.
    if (description != m_description) {
        m_description = description;
        setAccessibleDescription(description);
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    // Outside the test, because the bar can move while the rounded text stays the same.
    update();
}

double RssiGauge::fraction() const {
    return locate_scale::fraction(m_rssi);
}

QSize RssiGauge::sizeHint() const {
    return {360, minimumSizeHint().height()};
}

QSize RssiGauge::minimumSizeHint() const {
    return {160, kBarHeight + kTickGap + fontMetrics().height()};
}

void RssiGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPalette& colours = palette();
    // Half a pixel in on each side, so the 1 wide outline, centred on the edge, stays within the
    // widget.
    const QRectF bar(0.5, 0.5, width() - 1.0, kBarHeight - 1.0);

    QColor track = colours.color(QPalette::Text);
    track.setAlpha(28);
    QColor outline = colours.color(QPalette::Text);
    outline.setAlpha(90);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(track);
    painter.drawRoundedRect(bar, kRadius, kRadius);

    const double filled = fraction();
    if (m_rssi) {
        // Even the weakest reading shows a sliver, so "seen but faint" differs from "no signal".
        const double width = std::max(bar.width() * filled, 2.0 * kRadius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillColour(filled));
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), width, bar.height()), kRadius,
                                kRadius);
    }

    painter.setPen(colours.color(QPalette::PlaceholderText));
    const QRectF ticks(0, kBarHeight + kTickGap, width(), fontMetrics().height());
    const auto dbm = [](double value) {
        return QString::number(std::lround(value)) + QStringLiteral(" dBm");
    };
    painter.drawText(ticks, Qt::AlignLeft | Qt::AlignVCenter, dbm(locate_scale::kWeakDbm));
    painter.drawText(ticks, Qt::AlignRight | Qt::AlignVCenter, dbm(locate_scale::kStrongDbm));
}

}  // namespace tagbench::ui
