// One second of the read-rate chart: the update of both series, the layout the chart posts for it
// and a repaint of 59 points x 2 lines with axes and legend into an image of the size the panel
// gives it.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>

#include "services/service_registry.h"
#include "ui/actions/read_rate_chart.h"

namespace {

using namespace tagbench;

void BM_ReadRateChartUpdateAndRepaint(benchmark::State& state) {
    services::ServiceRegistry registry;
    ui::ReadRateChart chart(*registry.inventoryProvider());
    QImage image(240, ui::ReadRateChart::kHeight, QImage::Format_ARGB32_Premultiplied);
    chart.resize(image.size());
    chart.show();
    // Ahead of the clock, so that the chart's own ticks do not interfere.
    qint64 now = (QDateTime::currentMSecsSinceEpoch() / 1000 + 3600) * 1000;
    // A full minute of varying values, so both lines have 60 points of their own.
    for (int i = 0; i < 60; ++i, now += 1000) {
        chart.addSightings(now, 500 + (i * 37) % 400);
        chart.setTagCount(now, 100 + i);
    }
    int tags = 160;
    for (auto _ : state) {
        now += 1000;
        chart.tick(now);
        chart.addSightings(now, 500 + int(now / 1000 % 400));
        chart.setTagCount(now, ++tags);
        QCoreApplication::sendPostedEvents();
        QPainter painter(&image);
        chart.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReadRateChartUpdateAndRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
