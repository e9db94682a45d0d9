// The read-rate chart: what reaches it from the inventory service, its legend, its axes, its
// colours in both themes and what it hands the chart on each tick.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QChart>
#include <QDateTime>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QSignalSpy>
#include <QValueAxis>
#include <algorithm>

#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "support/qstring_printer.h"
#include "support/temporary_documents.h"
#include "ui/actions/read_rate_chart.h"
#include "ui/frame/theme_palette.h"

namespace tagbench {
namespace {

// A whole second ahead of the clock, so that the chart's own ticks never move past it.
const qint64 kStart = (QDateTime::currentMSecsSinceEpoch() / 1000 + 3600) * 1000;
constexpr int kWidth = 300;

// The label the legend shows for a series.
QString legendOf(const ui::ReadRateChart& chart, QLineSeries* series) {
    const QList<QLegendMarker*> markers = chart.chart()->legend()->markers(series);
    return markers.size() == 1 ? markers.first()->label() : QStringLiteral("no single marker");
}

class ReadRateChartTest : public ::testing::Test {
protected:
    ReadRateChartTest() {
        chart.resize(kWidth, ui::ReadRateChart::kHeight);
        chart.show();
    }

    QString sightingsLegend() const { return legendOf(chart, chart.sightingsSeries()); }
    QString tagsLegend() const { return legendOf(chart, chart.tagsSeries()); }

    // The texts shown in the scene on one side of the plot: left of it (the rate axis, bottom to
    // top) or below it (the time axis, left to right), hidden ones left out.
    QStringList textsShown(Qt::Alignment side) {
        QApplication::processEvents();
        const QRectF plot = chart.chart()->plotArea();
        QList<QGraphicsTextItem*> found;
        for (QGraphicsItem* item : chart.scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (text == nullptr || !text->isVisible() || text->toPlainText().isEmpty()) {
                continue;
            }
            const QRectF box = text->sceneBoundingRect();
            const bool left = box.right() <= plot.left() + 1 && box.bottom() > plot.top() &&
                              box.top() < plot.bottom();
            const bool below = box.top() >= plot.bottom() - 1;
            if ((side == Qt::AlignLeft && left) || (side == Qt::AlignBottom && below)) {
                found.append(text);
            }
        }
        const auto along = [side](QGraphicsTextItem* item) {
            const QPointF centre = item->sceneBoundingRect().center();
            return side == Qt::AlignLeft ? -centre.y() : centre.x();
        };
        std::sort(found.begin(), found.end(),
                  [&](QGraphicsTextItem* a, QGraphicsTextItem* b) { return along(a) < along(b); });
        QStringList texts;
        for (QGraphicsTextItem* text : found) {
            texts.append(text->toPlainText());
        }
        return texts;
    }

    // The labels of one axis as shown, and its title shown once among them.
    QStringList labelsShown(Qt::Alignment side, const QString& title) {
        QStringList texts = textsShown(side);
        const QString all = texts.join(QLatin1Char('|'));
        EXPECT_EQ(texts.removeAll(title), 1) << all.toStdString();
        return texts;
    }

    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    ui::ReadRateChart chart{*registry.inventoryProvider()};
};

TEST_F(ReadRateChartTest, BatchesAndTheTagCountReachTheLegend) {
    EXPECT_EQ(sightingsLegend(), "Sightings/s 0");
    EXPECT_EQ(tagsLegend(), "Tags 0");
    services::InventoryNotifier& inventory = *registry.inventoryProvider();
    emit inventory.batchMerged(40);
    emit inventory.batchMerged(2);
    const int newest = services::ReadRateHistory::kSeconds - 1;
    EXPECT_EQ(chart.history().sightingsAt(newest), 42);
    // The second is still filling; the legend tells it once it is over.
    EXPECT_EQ(sightingsLegend(), "Sightings/s 0");
    chart.tick(QDateTime::currentMSecsSinceEpoch() + 1000);
    EXPECT_EQ(sightingsLegend(), "Sightings/s 42");
}

TEST_F(ReadRateChartTest, TheLegendShowsTheLastCompleteSecondAndIdleSecondsDropToZero) {
    chart.addSightings(kStart, 120);
    chart.setTagCount(kStart, 30);
    EXPECT_EQ(sightingsLegend(), "Sightings/s 0");
    EXPECT_EQ(tagsLegend(), "Tags 30");
    chart.tick(kStart + 1000);
    EXPECT_EQ(sightingsLegend(), "Sightings/s 120");
    EXPECT_EQ(tagsLegend(), "Tags 30");
    chart.tick(kStart + 2000);
    EXPECT_EQ(sightingsLegend(), "Sightings/s 0");
    EXPECT_EQ(tagsLegend(), "Tags 30");
}

// A steady 5000 per second in batches of 500: once the first second is over the legend reads
// 5000 at every batch, never the part of the current second seen so far.
TEST_F(ReadRateChartTest, ASteadyRateReadsSteadyAtEveryBatch) {
    QStringList shown;
    for (qint64 at = 0; at < 4000; at += 100) {
        chart.addSightings(kStart + at, 500);
        if (at >= 1000) {
            shown.append(sightingsLegend());
        }
    }
    EXPECT_EQ(shown, QStringList(30, "Sightings/s 5000"));
}

// The rate axis runs from 0 to the round number at or above the highest complete second, the
// time axis over the seconds drawn, the newest complete one at 0; the labels on screen are the
// ticks of those scales.
TEST_F(ReadRateChartTest, TheAxesSpanTheTimeAndARoundRateScale) {
    struct Case {
        int maximum;
        qint64 top;
        qint64 step;
    };
    const Case cases[] = {{0, 1, 1},          {1, 1, 1},          {7, 8, 2},           {10, 10, 5},
                          {4999, 6000, 2000}, {5000, 6000, 2000}, {12345, 15000, 5000}};
    QValueAxis& rate = *chart.rateAxis();
    // The axis lays out a label for every tick of each state it passes through.
    qreal mostTicks = 0;
    const auto countTicks = [&] {
        mostTicks = std::max(mostTicks, rate.max() / rate.tickInterval());
    };
    QObject::connect(&rate, &QValueAxis::rangeChanged, countTicks);
    QObject::connect(&rate, &QValueAxis::tickIntervalChanged, countTicks);
    qint64 now = kStart;
    for (const Case& c : cases) {
        // A fresh minute, then the maximum in a second that is over.
        now += 60'000;
        chart.tick(now);
        chart.addSightings(now, c.maximum);
        // Not counted while the second runs.
        EXPECT_EQ(rate.max(), 1) << c.maximum;
        chart.tick(now + 1000);
        EXPECT_EQ(rate.min(), 0) << c.maximum;
        EXPECT_EQ(rate.max(), double(c.top)) << c.maximum;
        EXPECT_EQ(rate.tickInterval(), double(c.step)) << c.maximum;
        QStringList ticks;
        for (qint64 tick = 0; tick <= c.top; tick += c.step) {
            ticks.append(QString::number(tick));
        }
        EXPECT_EQ(labelsShown(Qt::AlignLeft, "Count"), ticks) << c.maximum;
    }
    EXPECT_LE(mostTicks, services::kMaxRateSteps);
    EXPECT_EQ(chart.chart()->axes(Qt::Vertical), QList<QAbstractAxis*>{&rate});
    QValueAxis& time = *chart.timeAxis();
    EXPECT_EQ(chart.chart()->axes(Qt::Horizontal), QList<QAbstractAxis*>{&time});
    EXPECT_EQ(time.min(), 1 - services::ReadRateHistory::kCompleteSeconds);
    EXPECT_EQ(time.max(), 0);
    EXPECT_EQ(labelsShown(Qt::AlignBottom, "Time (s)"),
              QStringList({"-50", "-40", "-30", "-20", "-10", "0"}));
}

// The sightings line reaches the top of the plot at its peak and lies on the bottom line when
// nothing was seen; the legend reads sightings first, each text in its line's colour.
TEST_F(ReadRateChartTest, DrawsTheSightingsLineScaledToItsPeak) {
    chart.tick(kStart);
    chart.addSightings(kStart + 58'000, 100);
    chart.tick(kStart + 59'000);
    QLineSeries& sightings = *chart.sightingsSeries();
    ASSERT_EQ(sightings.count(), services::ReadRateHistory::kCompleteSeconds);
    EXPECT_EQ(sightings.at(sightings.count() - 1), QPointF(0, 100));
    EXPECT_EQ(sightings.at(sightings.count() - 15), QPointF(-14, 0));
    EXPECT_EQ(chart.rateAxis()->max(), 100);

    QApplication::processEvents();
    const QImage image = chart.grab().toImage();
    ASSERT_EQ(image.size(), QSize(kWidth, ui::ReadRateChart::kHeight));
    const auto pixelAt = [&](const QPointF& value) {
        return chart.mapFromScene(chart.chart()->mapToPosition(value, &sightings));
    };
    // Blue, also where antialiasing blends it with the background (the tags line is orange, the
    // grid grey).
    const auto isBlue = [](const QColor& c) { return c.blue() - c.red() > 60; };
    const auto hasSightingsColour = [&](int x, int yFrom, int yTo) {
        for (int y = std::max(yFrom, 0); y <= std::min(yTo, image.height() - 1); ++y) {
            if (isBlue(image.pixelColor(x, y))) {
                return true;
            }
        }
        return false;
    };
    const QPoint peak = pixelAt({0, 100});
    const QPoint older = pixelAt({-14, 0});
    const int top = peak.y();
    const int bottom = older.y();
    const int middle = (top + bottom) / 2;
    EXPECT_LT(top + 40, bottom);
    EXPECT_TRUE(hasSightingsColour(peak.x() - 1, top - 2, middle));
    EXPECT_FALSE(hasSightingsColour(older.x(), top - 2, middle));
    EXPECT_TRUE(hasSightingsColour(older.x(), bottom - 3, bottom + 2));

    // The rate labels stand left of the plot and the time labels below it, in the palette's text
    // colour.
    const QColor text = chart.palette().color(QPalette::Text);
    const auto textPixels = [&](const QRect& box) {
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                count += image.pixelColor(x, y) == text ? 1 : 0;
            }
        }
        return count;
    };
    const QRect plot = chart.mapFromScene(chart.chart()->plotArea()).boundingRect();
    EXPECT_GT(textPixels(QRect(QPoint(0, plot.top()), QPoint(plot.left() - 2, plot.bottom()))), 0);
    EXPECT_GT(textPixels(QRect(QPoint(plot.left(), plot.bottom() + 4),
                               QPoint(plot.right(), image.height() - 1))),
              0);

    // Above the plot the legend: blue text first, then orange.
    const auto isOrange = [](const QColor& c) { return c.red() - c.blue() > 100; };
    int firstBlue = -1;
    int firstOrange = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < plot.top() - 2; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (firstBlue < 0 && isBlue(c)) {
                firstBlue = x;
            }
            if (firstOrange < 0 && isOrange(c)) {
                firstOrange = x;
            }
        }
    }
    EXPECT_GE(firstBlue, 0);
    EXPECT_GT(firstOrange, firstBlue);
    EXPECT_EQ(chart.chart()->legend()->markers(&sightings).first()->labelBrush().color(),
              QColor(0x1e, 0x88, 0xe5));
    EXPECT_EQ(chart.chart()->legend()->markers(chart.tagsSeries()).first()->labelBrush().color(),
              QColor(0xfb, 0x8c, 0x00));
}

// A change of theme reaches the chart: background, labels, titles and grid take the colours of
// the palette in force, also when it changes after the chart was made.
TEST_F(ReadRateChartTest, FollowsThePaletteOfEitherTheme) {
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette palette = ui::themePalette(dark);
        chart.setPalette(palette);
        const QColor base = palette.color(QPalette::Base);
        const QColor text = palette.color(QPalette::Text);
        EXPECT_EQ(chart.chart()->backgroundBrush().color(), base);
        for (QValueAxis* axis : {chart.timeAxis(), chart.rateAxis()}) {
            EXPECT_EQ(axis->labelsBrush().color(), text) << axis->titleText().toStdString();
            EXPECT_EQ(axis->titleBrush().color(), text) << axis->titleText().toStdString();
        }
        const QColor grid = chart.rateAxis()->gridLinePen().color();
        EXPECT_EQ(grid.rgb(), text.rgb());
        EXPECT_LT(grid.alpha(), 100);
        EXPECT_TRUE(chart.rateAxis()->isGridLineVisible());
        QApplication::processEvents();
        const QImage image = chart.grab().toImage();
        EXPECT_EQ(image.pixelColor(0, image.height() - 1), base);
        EXPECT_EQ(image.pixelColor(image.width() - 1, 0), base);
    }
}

// Between two seconds a batch moves nothing that is drawn; a new second replaces the points of a
// series whose values moved, once, and the chart keeps its two series and two axes.
TEST_F(ReadRateChartTest, EachTickHandsTheChartOnlyWhatChanged) {
    chart.tick(kStart);
    QSignalSpy sightingsReplaced(chart.sightingsSeries(), &QXYSeries::pointsReplaced);
    QSignalSpy tagsReplaced(chart.tagsSeries(), &QXYSeries::pointsReplaced);
    QSignalSpy sightingsRenamed(chart.sightingsSeries(), &QAbstractSeries::nameChanged);
    QSignalSpy rangeChanged(chart.rateAxis(), &QValueAxis::rangeChanged);
    for (int batch = 0; batch < 10; ++batch) {
        chart.addSightings(kStart + batch * 10, 50);
    }
    EXPECT_EQ(sightingsReplaced.count(), 0);
    EXPECT_EQ(sightingsRenamed.count(), 0);
    EXPECT_EQ(rangeChanged.count(), 0);

    struct Step {
        qint64 at;
        int replacedSightings;
        int renamedSightings;
        int rangeChanges;
    };
    // Into the next second: 500 enters the line, the legend and the scale; a tick inside the same
    // second changes nothing; an idle second moves the 500 one place left; a whole idle minute
    // later the line is flat again, and the scale drops back.
    const Step steps[] = {
        {kStart + 1000, 1, 1, 1},   {kStart + 1500, 1, 1, 1},   {kStart + 2000, 2, 2, 1},
        {kStart + 70'000, 3, 2, 2}, {kStart + 71'000, 3, 2, 2},
    };
    for (const Step& step : steps) {
        chart.tick(step.at);
        EXPECT_EQ(sightingsReplaced.count(), step.replacedSightings) << step.at - kStart;
        EXPECT_EQ(sightingsRenamed.count(), step.renamedSightings) << step.at - kStart;
        EXPECT_EQ(rangeChanged.count(), step.rangeChanges) << step.at - kStart;
    }
    // No tag was counted: its line stayed flat at 0 throughout.
    EXPECT_EQ(tagsReplaced.count(), 0);
    chart.setTagCount(kStart + 71'000, 3);
    chart.tick(kStart + 72'000);
    EXPECT_EQ(tagsReplaced.count(), 1);
    EXPECT_EQ(chart.tagsSeries()->at(services::ReadRateHistory::kCompleteSeconds - 1),
              QPointF(0, 3));
    EXPECT_EQ(chart.chart()->series().size(), 2);
    EXPECT_EQ(chart.chart()->axes().size(), 2);
}

// A screen reader hears what the chart shows through its description; it is no control, so it
// stays out of the tab order.
TEST_F(ReadRateChartTest, ScreenReadersGetItsDescriptionAndTabbingPassesIt) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description),
              "Sightings per second and tags in the table, last 60 s");
    EXPECT_EQ(accessible->text(QAccessible::Name), "");
    EXPECT_EQ(chart.focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace tagbench
