#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>

#include "services/inventory/read_rate_history.h"

class QTimer;

namespace tagbench::services {
class InventoryNotifier;
}  // namespace tagbench::services

namespace tagbench::ui {

// Sightings per second and tags in the table over the last minute, as two lines that move on
// every second, also while no inventory runs.
class ReadRateChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 72;

    explicit ReadRateChart(services::InventoryNotifier& inventory, QWidget* parent = nullptr);

    const services::ReadRateHistory& history() const { return m_history; }
    // The legend as drawn: "Sightings/s N" and "Tags N" of the current second.
    const QString& sightingsLegend() const { return m_sightingsLegend; }
    const QString& tagsLegend() const { return m_tagsLegend; }

    // Moves to the current second and redraws; run by a timer every second.
    void tick(qint64 nowMs);
    void addSightings(qint64 nowMs, int sightings);
    void setTagCount(qint64 nowMs, int tags);

    // Draws into any rectangle; the widget paints itself with it, the benchmark into an image.
    void paint(QPainter& painter, const QRect& area);

    QSize sizeHint() const override { return {200, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshLegends();

    services::ReadRateHistory m_history;
    std::array<QPointF, services::ReadRateHistory::kSeconds> m_sightingsLine;
    std::array<QPointF, services::ReadRateHistory::kSeconds> m_tagsLine;
    QString m_sightingsLegend;
    QString m_tagsLegend;
    int m_shownSightings = -1;
    int m_shownTags = -1;
    QTimer* m_ticker;
};

}  // namespace tagbench::ui
