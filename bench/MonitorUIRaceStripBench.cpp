// The race strip of a 200-rider race drawn off screen at the board's size (1200 × 74): the layout
// of every group and label, then the painting; our aim is under 4 ms a frame. Beside it: the layout
// alone, and splitting the riders into groups as the reference.
#include "Monitor/RoadGroups.hpp"
#include "Monitor/UI/RaceStripView.hpp"

#include "BenchMain.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int riders = 200;
constexpr int width = 1200, height = 74;

// A 60 km race of three 20 km laps, its riders spread over the first 40 km in bunches and strays.
const std::vector<monitor::RiderRow>& field() {
    static const auto rows = [] {
        std::vector<monitor::RiderRow> out;
        for (int i = 0; i < riders; ++i) {
            monitor::RiderRow r;
            r.key = "rider" + std::to_string(i);
            r.race = 7;
            r.mapIndex = 1;
            // Bunches of about a dozen, 300 m apart, a rider every 2 m within one.
            const double metres = 40'000 - (i / 12) * 300.0 - (i % 12) * 2.0 - (i % 17 == 0 ? 150 : 0);
            r.progressKm = metres / 1000;
            r.lapPos = std::fmod(metres, 20'000);
            r.speedKph = 40;
            out.push_back(r);
        }
        return out;
    }();
    return rows;
}

monitor::RaceStrip strip() {
    monitor::RaceStrip s;
    s.groups = monitor::RoadGroups::make(field(), std::nullopt);
    s.length = 60'000;
    s.lapLength = 20'000;
    s.laps = 3;
    rovancore::RaceSegment kom, sprint;
    kom.kind = rovancore::RaceSegment::Kind::kom;
    kom.end = 8'000;
    sprint.kind = rovancore::RaceSegment::Kind::sprint;
    sprint.end = 15'000;
    s.segments = {kom, sprint};
    return s;
}

void BM_RaceStripDraw200(benchmark::State& state) {
    const auto s = strip();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const QFont font = QApplication::font();
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        monitor::RaceStripView::paint(painter, s, QSizeF(width, height), font);
    }
    state.counters["groups"] = static_cast<double>(s.groups.size());
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_RaceStripDraw200)->Unit(benchmark::kMillisecond);

void BM_RaceStripLayout200(benchmark::State& state) {
    const auto s = strip();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.layout(width, height));
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_RaceStripLayout200)->Unit(benchmark::kMillisecond);

void BM_RoadGroups200(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor::RoadGroups::make(field(), std::nullopt));
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_RoadGroups200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    return bench_support::runWithRatios(
        argc, argv,
        {{"BM_RaceStripDraw200", "BM_RoadGroups200"}, {"BM_RaceStripLayout200", "BM_RoadGroups200"}});
}
