// The cold build of a 10 km lap (two forks, one made up and one designed, climbs, a sprint, streets
// and wind), beside two references run in the same process: sampling the design's line at 1600
// points alone, and building the main road's height profile alone, the two steps every build
// takes. Also a cached read of the lap (one look-up under the lock).
#include "RovanCore/Courses/MapLap.hpp"

#include "BenchMain.hpp"

#include <cmath>
#include <vector>

using namespace rovancore;
using Leg = RouteDesign::Leg;

namespace {

RouteDesign tenKilometres() {
    RouteDesign d;
    d.id = "bench-10k";
    d.index = 9;
    d.name = "Bench";
    d.isLoop = true;
    for (int i = 0; i < 24; ++i) {
        const double a = i * 6.283185307179586 / 24;
        d.points.push_back({0.5 + 0.4 * std::cos(a) + 0.03 * std::sin(5 * a), 0.5 + 0.4 * std::sin(a)});
    }
    d.metresPerUnit = 10'000 / 2.52; // about 10 km round the line
    d.legs = {Leg::flat(1500, 0.5), Leg::up(1200, 6, "Bench Hill"), Leg::down(1200, 5),
              Leg::flat(2000, 0),   Leg::sprint(300, "Line"),       Leg::up(800, 4),
              Leg::down(800, 4),    Leg::flat(2200, -0.3)};
    RouteDesign::SplitDesign made;
    made.u0 = 0.2;
    made.u1 = 0.35;
    made.alt = {{0.9, 0.2}};
    RouteDesign::SplitDesign designed;
    designed.u0 = 0.6;
    designed.u1 = 0.75;
    designed.altLegs = {Leg::up(900, 3), Leg::down(900, 3)};
    designed.altName = "Back Lane";
    d.splits = {made, designed};
    d.wind = {{0, 0.5, 4, 270}};
    d.streets = {{0, "High Street"}, {0.5, "Mill Road"}};
    return d;
}

void BM_LapColdBuild(benchmark::State& state) {
    const RouteDesign design = tenKilometres();
    for (auto _ : state)
        benchmark::DoNotOptimize(MapLap::uncached(design));
    state.SetItemsProcessed(state.iterations());
    state.counters["lap_km"] = MapLap::uncached(design)->length() / 1000;
}

void BM_LapPolylineOnly(benchmark::State& state) {
    const RouteDesign design = tenKilometres();
    for (auto _ : state)
        benchmark::DoNotOptimize(design.polyline(MapLap::drawnSamples));
    state.SetItemsProcessed(state.iterations());
}

void BM_LapMainProfileOnly(benchmark::State& state) {
    const auto lap = MapLap::uncached(tenKilometres());
    std::vector<RoadProfile::Run> runs;
    for (const Segment& s : lap->course().segments())
        runs.push_back({s.length, s.grade});
    for (auto _ : state)
        benchmark::DoNotOptimize(RoadProfile(runs, true));
    state.SetItemsProcessed(state.iterations());
}

void BM_LapCachedRead(benchmark::State& state) {
    const RouteDesign design = tenKilometres();
    MapLap::of(design);
    for (auto _ : state)
        benchmark::DoNotOptimize(MapLap::of(design));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LapColdBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LapPolylineOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LapMainProfileOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LapCachedRead);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(
        argc, argv,
        {{"BM_LapColdBuild", "BM_LapPolylineOnly"}, {"BM_LapColdBuild", "BM_LapMainProfileOnly"}});
}
