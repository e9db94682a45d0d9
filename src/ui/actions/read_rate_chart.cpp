#include "ui/actions/read_rate_chart.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "services/inventory/inventory_notifier.h"

namespace tagbench::ui {

namespace {

using services::ReadRateHistory;

const QColor kSightingsColour(0x1e, 0x88, 0xe5);
const QColor kTagsColour(0xfb, 0x8c, 0x00);
constexpr int kMargin = 4;
constexpr int kLegendGap = 12;
constexpr int kTickGap = 4;
constexpr int kTickLength = 3;
constexpr int kSecondsPerTick = 10;

// The first tick at or above the start of the axis.
qint64 firstTick(const ChartAxis& axis) {
    qint64 tick = axis.from / axis.step * axis.step;
    if (tick < axis.from) {
        tick += axis.step;
    }
    return tick;
}

void labelTicks(ChartAxis& axis) {
    axis.labels.clear();
    for (qint64 tick = firstTick(axis); tick <= axis.to; tick += axis.step) {
        axis.labels.append(QString::number(tick));
    }
}

// Where a value of the axis lies between `low` and `high` (pixels).
double place(const ChartAxis& axis, double value, double low, double high) {
    return low + (high - low) * (value - double(axis.from)) / double(axis.to - axis.from);
}

}  // namespace

ReadRateChart::ReadRateChart(services::InventoryNotifier& inventory, QWidget* parent)
    : QWidget(parent), m_ticker(new QTimer(this)) {
    setObjectName(QStringLiteral("readRateChart"));
    setMinimumHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Sightings per second and tags in the table, last 60 s"));
    m_sightingsLegend.reserve(32);
    m_tagsLegend.reserve(32);
    m_timeAxis = {
        QStringLiteral("Time (s)"), 1 - ReadRateHistory::kCompleteSeconds, 0, kSecondsPerTick, {}};
    labelTicks(m_timeAxis);
    m_rateAxis.title = QStringLiteral("Count");
    refreshLegends();
    refreshRateAxis();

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
    refreshLegends();
    refreshRateAxis();
    update();
}

void ReadRateChart::refreshLegends() {
    // Rebuilt only when a value changes, into the space reserved at the start.
    const int sightings = m_history.lastCompleteSightings();
    const int tags = m_history.tagsAt(ReadRateHistory::kSeconds - 1);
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

void ReadRateChart::refreshRateAxis() {
    const services::RateScale scale = services::rateScaleFor(m_history.peak());
    if (scale == m_shownScale) {
        return;
    }
    m_shownScale = scale;
    m_rateAxis.from = 0;
    m_rateAxis.to = scale.top;
    m_rateAxis.step = scale.step;
    labelTicks(m_rateAxis);
}

QRectF ReadRateChart::plotArea(const QRect& area) const {
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    int labelWidth = 0;
    for (const QString& label : m_rateAxis.labels) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label));
    }
    // Room on the left for the rate title and labels, below for the time labels and title, and
    // half a label above and to the right where the top and newest labels are centred.
    const double left = area.left() + kMargin + line + labelWidth + kTickGap;
    const double top = area.top() + kMargin + line + line / 2.0;
    const double right =
        area.right() - kMargin - metrics.horizontalAdvance(m_timeAxis.labels.last()) / 2.0;
    const double bottom = area.bottom() - kMargin - 2 * line;
    return QRectF(QPointF(left, top), QPointF(std::max(left, right), std::max(top, bottom)));
}

void ReadRateChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect());
}

void ReadRateChart::paint(QPainter& painter, const QRect& area) {
    // Colours from the palette at paint time, so that the axes follow a change of theme.
    const QPalette& colours = palette();
    painter.fillRect(area, colours.color(QPalette::Base));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    const QRectF plot = plotArea(area);
    const QColor text = colours.color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(40);
    constexpr int kLabelBox = 200;

    qint64 tick = firstTick(m_rateAxis);
    for (const QString& label : m_rateAxis.labels) {
        const double y = place(m_rateAxis, double(tick), plot.bottom(), plot.top());
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(text);
        painter.drawText(
            QRectF(plot.left() - kTickGap - kLabelBox, y - line / 2.0, kLabelBox, line),
            Qt::AlignRight | Qt::AlignVCenter, label);
        tick += m_rateAxis.step;
    }
    tick = firstTick(m_timeAxis);
    for (const QString& label : m_timeAxis.labels) {
        const double x = place(m_timeAxis, double(tick), plot.left(), plot.right());
        painter.setPen(QPen(text, 1));
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kTickLength));
        painter.drawText(QRectF(x - kLabelBox / 2.0, plot.bottom() + kTickLength, kLabelBox, line),
                         Qt::AlignHCenter | Qt::AlignTop, label);
        tick += m_timeAxis.step;
    }
    painter.drawText(QRectF(plot.left(), plot.bottom() + kTickLength + line, plot.width(), line),
                     Qt::AlignHCenter | Qt::AlignTop, m_timeAxis.title);
    painter.save();
    painter.translate(area.left() + kMargin, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height(), 0, 2 * plot.height(), line), Qt::AlignCenter,
                     m_rateAxis.title);
    painter.restore();

    for (int i = 0; i < ReadRateHistory::kCompleteSeconds; ++i) {
        const double x = place(m_timeAxis, double(i + m_timeAxis.from), plot.left(), plot.right());
        m_sightingsLine[i] =
            QPointF(x, place(m_rateAxis, m_history.sightingsAt(i), plot.bottom(), plot.top()));
        m_tagsLine[i] =
            QPointF(x, place(m_rateAxis, m_history.tagsAt(i), plot.bottom(), plot.top()));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kTagsColour, 1.5));
    painter.drawPolyline(m_tagsLine.data(), int(m_tagsLine.size()));
    painter.setPen(QPen(kSightingsColour, 1.5));
    painter.drawPolyline(m_sightingsLine.data(), int(m_sightingsLine.size()));
    painter.setRenderHint(QPainter::Antialiasing, false);

    const int baseline = area.top() + kMargin + metrics.ascent();
    painter.setPen(kSightingsColour);
    painter.drawText(area.left() + kMargin, baseline, m_sightingsLegend);
    painter.setPen(kTagsColour);
    painter.drawText(
        area.left() + kMargin + metrics.horizontalAdvance(m_sightingsLegend) + kLegendGap, baseline,
        m_tagsLegend);
}

}  // namespace tagbench::ui
