#include "ui/actions/read_rate_chart.h"

#include <QChart>
#include <QDateTime>
#include <QEvent>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>

#include "services/inventory/inventory_notifier.h"

namespace tagbench::ui {

namespace {

using services::ReadRateHistory;

const QColor kSightingsColour(0x1e, 0x88, 0xe5);
const QColor kTagsColour(0xfb, 0x8c, 0x00);
constexpr double kLineWidth = 1.5;
constexpr int kMargin = 4;
// The room Qt Charts leaves above and below the text of each legend entry.
constexpr int kLegendEntryPadding = 3;
constexpr int kSecondsPerTick = 10;
constexpr int kGridAlpha = 40;
// The second of slot 0: the newest complete second sits at 0.
constexpr int kOldestSecond = 1 - ReadRateHistory::kCompleteSeconds;

// Whole numbers only, without group separators: "6000".
const QString kWholeNumbers = QStringLiteral("%i");

QValueAxis* makeAxis(const QString& title, QChart& chart, Qt::Alignment side) {
    auto* axis = new QValueAxis(&chart);
    axis->setTitleText(title);
    axis->setLabelFormat(kWholeNumbers);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setMinorTickCount(0);
    axis->setShadesVisible(false);
    chart.addAxis(axis, side);
    return axis;
}

QLineSeries* makeSeries(const QColor& colour, QChart& chart) {
    auto* series = new QLineSeries(&chart);
    series->setPen(QPen(colour, kLineWidth));
    chart.addSeries(series);
    return series;
}

// The series' points for `value` of every complete second; true when any differs from `points`,
// which then holds the new ones.
template <typename Value>
bool fillPoints(QList<QPointF>& points, Value value) {
    bool changed = false;
    for (int i = 0; i < ReadRateHistory::kCompleteSeconds; ++i) {
        const QPointF point(kOldestSecond + i, value(i));
        if (points[i] != point) {
            points[i] = point;
            changed = true;
        }
    }
    return changed;
}

}  // namespace

ReadRateChart::ReadRateChart(services::InventoryNotifier& inventory, QWidget* parent)
    : QChartView(new QChart, parent),
      m_sightingsPoints(ReadRateHistory::kCompleteSeconds),
      m_tagsPoints(ReadRateHistory::kCompleteSeconds),
      m_ticker(new QTimer(this)) {
    setObjectName(QStringLiteral("readRateChart"));
    setMinimumHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Sightings per second and tags in the table, last 60 s"));
    // A picture, not a control: out of the tab order, no frame, nothing to scroll.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing, true);

    QChart& plot = *chart();
    plot.setBackgroundRoundness(0);
    plot.setBackgroundPen(Qt::NoPen);
    plot.layout()->setContentsMargins(0, 0, 0, 0);
    // The plot needs every line of the height for the labels of five rate ticks: the padding the
    // chart gives each legend entry above its text lies above the top edge.
    plot.setMargins(QMargins(kMargin, -kLegendEntryPadding, kMargin, 0));
    plot.setAnimationOptions(QChart::NoAnimation);

    m_timeAxis = makeAxis(QStringLiteral("Time (s)"), plot, Qt::AlignBottom);
    m_timeAxis->setRange(kOldestSecond, 0);
    m_timeAxis->setTickInterval(kSecondsPerTick);
    m_timeAxis->setGridLineVisible(false);
    m_rateAxis = makeAxis(QStringLiteral("Count"), plot, Qt::AlignLeft);
    m_rateAxis->setLineVisible(false);

    // Tags first, so that the sightings line is drawn over it; the legend lists them the other
    // way round.
    m_tags = makeSeries(kTagsColour, plot);
    m_sightings = makeSeries(kSightingsColour, plot);
    for (QLineSeries* series : {m_tags, m_sightings}) {
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_rateAxis);
    }
    QLegend& legend = *plot.legend();
    legend.setAlignment(Qt::AlignTop);
    legend.setReverseMarkers(true);
    legend.setBackgroundVisible(false);
    // The legend's layout would add the style's margins around the one line of entries.
    legend.layout()->setContentsMargins(0, 0, 0, 0);
    legend.markers(m_sightings).constFirst()->setLabelBrush(kSightingsColour);
    legend.markers(m_tags).constFirst()->setLabelBrush(kTagsColour);

    applyPalette();
    applyFont();
    refresh();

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
    refresh();
}

void ReadRateChart::addSightings(qint64 nowMs, int sightings) {
    m_history.addSightings(nowMs, sightings);
    refresh();
}

void ReadRateChart::setTagCount(qint64 nowMs, int tags) {
    const int newest = ReadRateHistory::kSeconds - 1;
    m_history.advanceTo(nowMs);
    if (m_history.tagsAt(newest) == tags) {
        return;
    }
    m_history.setTagCount(nowMs, tags);
    refresh();
}

void ReadRateChart::refresh() {
    // Each part is handed to the chart only when it changed: a batch inside the current second
    // moves nothing that is drawn.
    refreshLegends();
    refreshRateAxis();
    refreshPoints();
}

void ReadRateChart::refreshLegends() {
    const int sightings = m_history.lastCompleteSightings();
    const int tags = m_history.tagsAt(ReadRateHistory::kSeconds - 1);
    if (sightings != m_shownSightings) {
        m_shownSightings = sightings;
        m_sightings->setName(QLatin1String("Sightings/s ") + QString::number(sightings));
    }
    if (tags != m_shownTags) {
        m_shownTags = tags;
        m_tags->setName(QLatin1String("Tags ") + QString::number(tags));
    }
}

void ReadRateChart::refreshPoints() {
    if (fillPoints(m_sightingsPoints, [this](int i) { return m_history.sightingsAt(i); })) {
        m_sightings->replace(m_sightingsPoints);
    }
    if (fillPoints(m_tagsPoints, [this](int i) { return m_history.tagsAt(i); })) {
        m_tags->replace(m_tagsPoints);
    }
}

void ReadRateChart::refreshRateAxis() {
    const services::RateScale scale = services::rateScaleFor(m_history.peak());
    if (scale == m_shownScale) {
        return;
    }
    // The axis lays out a label per tick at once: the step goes first where it grows and last
    // where it shrinks, so that no passing state spans thousands of ticks.
    const bool stepFirst = scale.step > m_shownScale.step;
    m_shownScale = scale;
    if (stepFirst) {
        m_rateAxis->setTickInterval(double(scale.step));
    }
    m_rateAxis->setRange(0, double(scale.top));
    m_rateAxis->setTickInterval(double(scale.step));
}

void ReadRateChart::changeEvent(QEvent* event) {
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyPalette();
    } else if (event->type() == QEvent::FontChange) {
        applyFont();
    }
}

void ReadRateChart::applyPalette() {
    // The chart keeps the colours it is given: a change of theme hands it the new palette's.
    const QPalette& colours = palette();
    const QColor base = colours.color(QPalette::Base);
    const QColor text = colours.color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(kGridAlpha);
    setBackgroundBrush(base);
    chart()->setBackgroundBrush(base);
    for (QValueAxis* axis : {m_timeAxis, m_rateAxis}) {
        axis->setLabelsBrush(text);
        axis->setTitleBrush(text);
        axis->setLinePen(QPen(text, 1));
        axis->setGridLinePen(QPen(grid, 1));
    }
}

void ReadRateChart::applyFont() {
    const QFont& shown = font();
    chart()->legend()->setFont(shown);
    for (QValueAxis* axis : {m_timeAxis, m_rateAxis}) {
        axis->setLabelsFont(shown);
        axis->setTitleFont(shown);
    }
}

}  // namespace tagbench::ui
