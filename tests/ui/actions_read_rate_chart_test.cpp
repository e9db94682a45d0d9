// The read-rate chart: what reaches it from the inventory service, its legend, and its drawing.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QImage>
#include <QPainter>

#include "services/inventory/inventory_notifier.h"
#include "services/service_registry.h"
#include "support/temporary_documents.h"
#include "ui/actions/read_rate_chart.h"

namespace tagbench {
namespace {

// A whole second ahead of the clock, so that the chart's own ticks never move past it.
const qint64 kStart = (QDateTime::currentMSecsSinceEpoch() / 1000 + 3600) * 1000;

class ReadRateChartTest : public ::testing::Test {
protected:
    test::TemporaryDocuments documents;
    services::ServiceRegistry registry;
    ui::ReadRateChart chart{*registry.inventoryProvider()};
};

TEST_F(ReadRateChartTest, BatchesAndTheTagCountReachTheLegend) {
    EXPECT_EQ(chart.sightingsLegend(), "Sightings/s 0");
    EXPECT_EQ(chart.tagsLegend(), "Tags 0");
    services::InventoryNotifier& inventory = *registry.inventoryProvider();
    emit inventory.batchMerged(40);
    emit inventory.batchMerged(2);
    const int newest = services::ReadRateHistory::kSeconds - 1;
    EXPECT_EQ(chart.history().sightingsAt(newest), 42);
    // The second is still filling; the legend tells it once it is over.
    EXPECT_EQ(chart.sightingsLegend(), "Sightings/s 0");
    chart.tick(QDateTime::currentMSecsSinceEpoch() + 1000);
    EXPECT_EQ(chart.sightingsLegend(), "Sightings/s 42");
}

TEST_F(ReadRateChartTest, TheLegendShowsTheLastCompleteSecondAndIdleSecondsDropToZero) {
    chart.addSightings(kStart, 120);
    chart.setTagCount(kStart, 30);
    EXPECT_EQ(chart.sightingsLegend(), "Sightings/s 0");
    EXPECT_EQ(chart.tagsLegend(), "Tags 30");
    chart.tick(kStart + 1000);
    EXPECT_EQ(chart.sightingsLegend(), "Sightings/s 120");
    EXPECT_EQ(chart.tagsLegend(), "Tags 30");
    chart.tick(kStart + 2000);
    EXPECT_EQ(chart.sightingsLegend(), "Sightings/s 0");
    EXPECT_EQ(chart.tagsLegend(), "Tags 30");
}

// A steady 5000 per second in batches of 500: once the first second is over the legend reads
// 5000 at every batch, never the part of the current second seen so far.
TEST_F(ReadRateChartTest, ASteadyRateReadsSteadyAtEveryBatch) {
    QStringList shown;
    for (qint64 at = 0; at < 4000; at += 100) {
        chart.addSightings(kStart + at, 500);
        if (at >= 1000) {
            shown.append(chart.sightingsLegend());
        }
    }
    EXPECT_EQ(shown, QStringList(30, "Sightings/s 5000"));
}

// The rate axis runs from 0 to the round number at or above the highest complete second, the
// time axis over the seconds drawn, the newest complete one at 0.
TEST_F(ReadRateChartTest, TheAxesSpanTheTimeAndARoundRateScale) {
    struct Case {
        int maximum;
        qint64 top;
        qint64 step;
    };
    const Case cases[] = {{0, 1, 1},          {1, 1, 1},          {7, 8, 2},           {10, 10, 5},
                          {4999, 6000, 2000}, {5000, 6000, 2000}, {12345, 15000, 5000}};
    qint64 now = kStart;
    for (const Case& c : cases) {
        // A fresh minute, then the maximum in a second that is over.
        now += 60'000;
        chart.tick(now);
        chart.addSightings(now, c.maximum);
        // Not counted while the second runs.
        EXPECT_EQ(chart.rateAxis().to, 1) << c.maximum;
        chart.tick(now + 1000);
        const ui::ChartAxis& rate = chart.rateAxis();
        EXPECT_EQ(rate.from, 0) << c.maximum;
        EXPECT_EQ(rate.to, c.top) << c.maximum;
        EXPECT_EQ(rate.step, c.step) << c.maximum;
        EXPECT_EQ(rate.labels.first(), "0") << c.maximum;
        EXPECT_EQ(rate.labels.last(), QString::number(c.top)) << c.maximum;
        EXPECT_EQ(rate.labels.size(), c.top / c.step + 1) << c.maximum;
        EXPECT_FALSE(rate.title.isEmpty());
    }
    const ui::ChartAxis& time = chart.timeAxis();
    EXPECT_EQ(time.from, 1 - services::ReadRateHistory::kCompleteSeconds);
    EXPECT_EQ(time.to, 0);
    EXPECT_EQ(time.labels, QStringList({"-50", "-40", "-30", "-20", "-10", "0"}));
    EXPECT_FALSE(time.title.isEmpty());
}

// The sightings line reaches the top of the plot at its peak and lies on the bottom line when
// nothing was seen.
TEST_F(ReadRateChartTest, DrawsTheSightingsLineScaledToItsPeak) {
    chart.tick(kStart);
    chart.addSightings(kStart + 58'000, 100);
    chart.tick(kStart + 59'000);
    QImage image(300, ui::ReadRateChart::kHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.paint(painter, image.rect());
    painter.end();

    // Blue, also where antialiasing blends it with the background (the tags line is orange, the
    // grid grey).
    const auto hasSightingsColour = [&](int x, int yFrom, int yTo) {
        for (int y = yFrom; y <= yTo; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() - c.red() > 60) {
                return true;
            }
        }
        return false;
    };
    const QRectF plot = chart.plotArea(image.rect());
    const int top = int(plot.top());
    const int bottom = int(plot.bottom());
    const int middle = (top + bottom) / 2;
    // 100 is a round top: the newest complete second (right edge) rises to the top; older
    // seconds lie on the bottom line.
    EXPECT_EQ(chart.rateAxis().to, 100);
    EXPECT_TRUE(hasSightingsColour(int(plot.right()) - 1, top - 2, middle));
    const int older = int(plot.left() + plot.width() * 3 / 4);
    EXPECT_FALSE(hasSightingsColour(older, top - 2, middle));
    EXPECT_TRUE(hasSightingsColour(older, bottom - 3, bottom + 2));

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
    EXPECT_GT(textPixels(QRect(QPoint(0, top), QPoint(int(plot.left()) - 2, bottom))), 0);
    EXPECT_GT(textPixels(QRect(QPoint(int(plot.left()), bottom + 4),
                               QPoint(int(plot.right()), image.height() - 1))),
              0);
}

}  // namespace
}  // namespace tagbench
