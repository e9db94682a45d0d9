#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

#include "services/inventory/read_rate_history.h"
#include "services/inventory/read_rate_scale.h"

class QTimer;

namespace tagbench::services {
class InventoryNotifier;
}  // namespace tagbench::services

namespace tagbench::ui {

// One axis as drawn: its title, its range and a labelled tick every `step`.
struct ChartAxis {
    QString title;
    qint64 from = 0;
    qint64 to = 0;
    qint64 step = 1;
    // One label per tick, from `from` (or the first multiple of the step above it) upwards.
    QStringList labels;
};

// Sightings per second and tags in the table over the last minute, as two lines that move on
// every second, also while no inventory runs. Only complete seconds are drawn and counted in the
// legend: the current one would show a dip that is not there.
class ReadRateChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 132;

    explicit ReadRateChart(services::InventoryNotifier& inventory, QWidget* parent = nullptr);

    const services::ReadRateHistory& history() const { return m_history; }
    // The legend as drawn: "Sightings/s N" of the last complete second and "Tags N" now.
    const QString& sightingsLegend() const { return m_sightingsLegend; }
    const QString& tagsLegend() const { return m_tagsLegend; }
    // Seconds relative to now, the newest complete second at 0.
    const ChartAxis& timeAxis() const { return m_timeAxis; }
    // From 0 to a round number at or above the highest value drawn.
    const ChartAxis& rateAxis() const { return m_rateAxis; }

    // Moves to the current second and redraws; run by a timer every second.
    void tick(qint64 nowMs);
    void addSightings(qint64 nowMs, int sightings);
    void setTagCount(qint64 nowMs, int tags);

    // Draws into any rectangle; the widget paints itself with it, the benchmark into an image.
    void paint(QPainter& painter, const QRect& area);
    // The rectangle of `area` the lines are drawn in, inside the axes.
    QRectF plotArea(const QRect& area) const;

    QSize sizeHint() const override { return {200, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshLegends();
    void refreshRateAxis();

    services::ReadRateHistory m_history;
    std::array<QPointF, services::ReadRateHistory::kCompleteSeconds> m_sightingsLine;
    std::array<QPointF, services::ReadRateHistory::kCompleteSeconds> m_tagsLine;
    QString m_sightingsLegend;
    QString m_tagsLegend;
    int m_shownSightings = -1;
    int m_shownTags = -1;
    ChartAxis m_timeAxis;
    ChartAxis m_rateAxis;
    services::RateScale m_shownScale{0, 0};
    QTimer* m_ticker;
};

}  // namespace tagbench::ui
