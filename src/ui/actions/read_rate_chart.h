#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>

#include "services/inventory/read_rate_history.h"
#include "services/inventory/read_rate_scale.h"

class QLineSeries;
class QTimer;
class QValueAxis;

namespace tagbench::services {
class InventoryNotifier;
}  // namespace tagbench::services

namespace tagbench::ui {

// Sightings per second and tags in the table over the last minute, as two lines that move on
// every second, also while no inventory runs. Only complete seconds are drawn and counted in the
// legend: the current one would show a dip that is not there. The chart, its two series and its
// two axes are made once; a tick replaces the points of a series whose values moved and the
// range of the rate axis when its scale changes.
class ReadRateChart : public QChartView {
    Q_OBJECT
public:
    static constexpr int kHeight = 132;

    explicit ReadRateChart(services::InventoryNotifier& inventory, QWidget* parent = nullptr);

    const services::ReadRateHistory& history() const { return m_history; }
    // Named in the legend "Sightings/s N" of the last complete second and "Tags N" now.
    QLineSeries* sightingsSeries() const { return m_sightings; }
    QLineSeries* tagsSeries() const { return m_tags; }
    // Seconds relative to now, the newest complete second at 0.
    QValueAxis* timeAxis() const { return m_timeAxis; }
    // From 0 to a round number at or above the highest value drawn.
    QValueAxis* rateAxis() const { return m_rateAxis; }

    // Moves to the current second and redraws; run by a timer every second.
    void tick(qint64 nowMs);
    void addSightings(qint64 nowMs, int sightings);
    void setTagCount(qint64 nowMs, int tags);

    QSize sizeHint() const override { return {200, kHeight}; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void refreshLegends();
    void refreshPoints();
    void refreshRateAxis();
    void applyPalette();
    void applyFont();

    services::ReadRateHistory m_history;
    QLineSeries* m_sightings;
    QLineSeries* m_tags;
    QValueAxis* m_timeAxis;
    QValueAxis* m_rateAxis;
    // The points handed to the series last; a tick compares against them.
    QList<QPointF> m_sightingsPoints;
    QList<QPointF> m_tagsPoints;
    int m_shownSightings = -1;
    int m_shownTags = -1;
    services::RateScale m_shownScale{0, 0};
    QTimer* m_ticker;
};

}  // namespace tagbench::ui
