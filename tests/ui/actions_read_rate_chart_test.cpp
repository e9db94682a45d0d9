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
    EXPECT_EQ(chart.sightingsLegend(), "Sightings/s 42");
    const int newest = services::ReadRateHistory::kSeconds - 1;
    EXPECT_EQ(chart.history().sightingsAt(newest), 42);
}

TEST_F(ReadRateChartTest, TheLegendFollowsTheCurrentSecondAndIdleSecondsDropToZero) {
    chart.addSightings(kStart, 120);
    chart.setTagCount(kStart, 30);
    EXPECT_EQ(chart.sightingsLegend(), "Sightings/s 120");
    EXPECT_EQ(chart.tagsLegend(), "Tags 30");
    chart.tick(kStart + 1000);
    EXPECT_EQ(chart.sightingsLegend(), "Sightings/s 0");
    EXPECT_EQ(chart.tagsLegend(), "Tags 30");
}

// The sightings line reaches the top of the plot at its peak and lies on the bottom line when
// nothing was seen.
TEST_F(ReadRateChartTest, DrawsTheSightingsLineScaledToItsPeak) {
    chart.tick(kStart);
    chart.addSightings(kStart + 59'000, 100);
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
    const int top = 4 + QFontMetrics(chart.font()).height();
    const int bottom = ui::ReadRateChart::kHeight - 4;
    const int middle = (top + bottom) / 2;
    // The newest point (right edge) rises to the top; older seconds lie on the bottom line.
    EXPECT_TRUE(hasSightingsColour(image.width() - 5, top - 2, middle));
    const int older = image.width() * 3 / 4;
    EXPECT_FALSE(hasSightingsColour(older, top - 2, middle));
    EXPECT_TRUE(hasSightingsColour(older, bottom - 3, bottom + 2));
}

}  // namespace
}  // namespace tagbench
