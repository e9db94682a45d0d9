/*
 * Draws a small live chart of two lines from a per-second history. Signals from the inventory
 * service and a one-second timer both stamp the current time and feed m_history, then refresh the
 * legends and request a repaint. The history has to be advanced to the current second before its
 * newest slot is read, because that slot stands for "now" in the legends and at the right edge.
 * Painting only reads the history, so several requests before the next paint cost one drawing.
 */
#include "ui/actions/read_rate_chart.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include "services/inventory/inventory_notifier.h"

namespace tagbench::ui {

namespace {

const QColor kSightingsColour(0x1e, 0x88, 0xe5);
const QColor kTagsColour(0xfb, 0x8c, 0x00);
constexpr int kMargin = 4;
constexpr int kLegendGap = 12;

}  // namespace

ReadRateChart::ReadRateChart(services::InventoryNotifier& inventory, QWidget* parent)
    : QWidget(parent), m_ticker(new QTimer(this)) {
    setObjectName(QStringLiteral("readRateChart"));
    setMinimumHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Sightings per second and tags in the table, last 60 s"));
    m_sightingsLegend.reserve(32);
    m_tagsLegend.reserve(32);
    // Both shown values start at -1, which no count equals, so this first call writes both legends
    // even when the counts are zero.
    refreshLegends();

    connect(&inventory, &services::InventoryNotifier::batchMerged, this, [this](int sightings) {
        addSightings(QDateTime::currentMSecsSinceEpoch(), sightings);
    });
    connect(&inventory, &services::InventoryNotifier::changed, this, [this, &inventory] {
        setTagCount(QDateTime::currentMSecsSinceEpoch(), int(inventory.results().size()));
    });
    m_ticker->setInterval(1000);
    connect(m_ticker, &QTimer::timeout, this,
            [this] { tick(QDateTime::currentMSecsSinceEpoch()); });
    m_ticker->start();
    m_history.advanceTo(QDateTime::currentMSecsSinceEpoch());
}

void ReadRateChart::tick(qint64 nowMs) {
    m_history.advanceTo(nowMs);
    refreshLegends();
    update();
}

void ReadRateChart::addSightings(qint64 nowMs, int sightings) {
    m_history.addSightings(nowMs, sightings);
    refreshLegends();
    update();
}

// Advances first, so that the comparison is made with the current second and not an older one. An
// unchanged count returns without a repaint; the timer redraws the moved lines within a second
// anyway.
void ReadRateChart::setTagCount(qint64 nowMs, int tags) {
    const int newest = services::ReadRateHistory::kSeconds - 1;
    m_history.advanceTo(nowMs);
    if (m_history.tagsAt(newest) == tags) {
        return;
    }
    m_history.setTagCount(nowMs, tags);
    refreshLegends();
    update();
}

void ReadRateChart::refreshLegends() {
    // Rebuilt only when a value changes, into the space reserved at the start.
    const int newest = services::ReadRateHistory::kSeconds - 1;
    const int sightings = m_history.sightingsAt(newest);
    const int tags = m_history.tagsAt(newest);
    if (sightings != m_shownSightings) {
        m_shownSightings = sightings;
        m_sightingsLegend.clear();
        m_sightingsLegend += QLatin1String("Sightings/s ");
        m_sightingsLegend += QString::number(sightings);
    }
    if (tags != m_shownTags) {
        m_shownTags = tags;
        m_tagsLegend.clear();
        m_tagsLegend += QLatin1String("Tags ");
        m_tagsLegend += QString::number(tags);
    }
}

void ReadRateChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect());
}

void ReadRateChart::paint(QPainter& painter, const QRect& area) {
    const QPalette& colours = palette();
    painter.fillRect(area, colours.color(QPalette::Base));
    const QFontMetrics metrics(painter.font());
    const int legendHeight = metrics.height();
    // The legend takes one text line at the top. With a 200 x 72 area at the origin and a font
    // height of 15, the plot starts at (4, 19), is 192 wide and 49 high, and ends 4 above the
    // lower edge.
    const QRectF plot(area.left() + kMargin, area.top() + kMargin + legendHeight,
                      area.width() - 2 * kMargin, area.height() - 2 * kMargin - legendHeight);

    QColor grid = colours.color(QPalette::Text);
    grid.setAlpha(40);
    painter.setPen(QPen(grid, 1));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());

    const double peak = m_history.peak();
    // The points span one gap fewer than their number, so the first lies on the left edge and the
    // newest on the right edge.
    const double step = plot.width() / (services::ReadRateHistory::kSeconds - 1);
    for (int i = 0; i < services::ReadRateHistory::kSeconds; ++i) {
        const double x = plot.left() + i * step;
        // Screen y grows downwards, so the height is subtracted from the bottom: zero lies on the
        // base line and a value equal to the peak touches the top. Both lines share this one
        // scale.
        m_sightingsLine[i] =
            QPointF(x, plot.bottom() - plot.height() * m_history.sightingsAt(i) / peak);
        m_tagsLine[i] = QPointF(x, plot.bottom() - plot.height() * m_history.tagsAt(i) / peak);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kTagsColour, 1.5));
    // Drawn first, so the sightings line stays visible where the two cross.
    painter.drawPolyline(m_tagsLine.data(), int(m_tagsLine.size()));
    painter.setPen(QPen(kSightingsColour, 1.5));
    painter.drawPolyline(m_sightingsLine.data(), int(m_sightingsLine.size()));
    painter.setRenderHint(QPainter::Antialiasing, false);

    // drawText takes the y of the text's baseline, not its top, hence the ascent.
    const int baseline = area.top() + kMargin + metrics.ascent();
    painter.setPen(kSightingsColour);
    painter.drawText(area.left() + kMargin, baseline, m_sightingsLegend);
    painter.setPen(kTagsColour);
    painter.drawText(
        area.left() + kMargin + metrics.horizontalAdvance(m_sightingsLegend) + kLegendGap, baseline,
        m_tagsLegend);
}

}  // namespace tagbench::ui
