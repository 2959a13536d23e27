// One position on a lap with 32 zones all weighing in (the weights, the atmosphere they blend,
// the sky pictures), beside 32 bare Atmosphere::mix calls: what the zones add to the blends
// themselves. A client asks this once a frame.
#include "BenchMain.hpp"
#include "RovanCore/Maps/ThemeZones.hpp"

#include <benchmark/benchmark.h>

#include <string>

using namespace rovancore;

namespace {

constexpr double lapLength = 4000;
constexpr std::size_t zoneCount = MapTheme::maxZones;
// Every zone starts a little before this point and fades in over a long blend, so each weighs
// between 0.5 and 0.6 here and every one of them is applied and blended.
constexpr double position = 1800;

MapTheme theme() {
    MapTheme t;
    t.sky.texture = "sky-base";
    for (std::size_t i = 0; i < zoneCount; ++i) {
        MapTheme::Zone z;
        z.route = "loop";
        z.from = 0.45 - 0.001 * static_cast<double>(i);
        z.to = 0.9;
        z.blend = 2000;
        const auto shade = static_cast<std::uint32_t>(i * 0x070503);
        z.look.sky.zenith = 0x203050 + shade;
        z.look.sky.horizon = 0x8090A0 + shade;
        z.look.sky.texture = "sky-" + std::to_string(i % 5);
        z.look.sun.color = 0xFFE0C0 - shade;
        z.look.sun.strength = 0.5 + 0.04 * static_cast<double>(i);
        z.look.sun.height = 10 + static_cast<double>(i);
        z.look.ambient.strength = 0.8;
        z.look.fog.color = 0x606870 + shade;
        z.look.fog.far = 800 + 50 * static_cast<double>(i);
        if (i % 4 == 3) z.indoors = MapTheme::Indoors{};
        t.zones.push_back(std::move(z));
    }
    return t;
}

void BM_ThemeZonesPosition(benchmark::State& state) {
    const MapTheme t = theme();
    const auto lap = ThemeZones::make(&t, "loop", lapLength);
    const Atmosphere base = Atmosphere::make(TimeOfDay::day, Weather::clear, 0.4f, false, false);
    for (auto _ : state) {
        const std::vector<double> weights = lap->weights(position);
        benchmark::DoNotOptimize(lap->atmosphere(base, weights));
        benchmark::DoNotOptimize(lap->skyPictures(weights));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThemeZonesPosition);

void BM_AtmosphereMix32(benchmark::State& state) {
    const Atmosphere base = Atmosphere::make(TimeOfDay::day, Weather::clear, 0.4f, false, false);
    const Atmosphere other = Atmosphere::make(TimeOfDay::sunset, Weather::rain, 1.1f, false, false);
    for (auto _ : state) {
        Atmosphere a = base;
        for (std::size_t i = 0; i < zoneCount; ++i)
            a = Atmosphere::mix(a, other, 0.55f);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtmosphereMix32);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {{"BM_ThemeZonesPosition", "BM_AtmosphereMix32"}});
}
