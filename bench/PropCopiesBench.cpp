// Expanding a props file at the copy limit: ten scatters of 5,000 copies with a scale and tint
// variation, half of the attempts landing on a road (so about 100,000 attempts make the 50,000
// copies, each attempt taking six draws), beside 400,000 bare generator draws in the same run. The
// printed ratio is expansion / draws in runs per second: 0.1 is ten times the draws' time. The aim
// is under 30 ms an expansion.
#include "RovanCore/Models/PropCopy.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "bench/BenchMain.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace rovancore;

const MapProps& props() {
    static const MapProps made = [] {
        ModelVary vary;
        vary.scale = ModelVary::Range{0.8f, 1.25f};
        vary.tint["paint"] = {{0.8f, 0.1f, 0.1f}, {0.1f, 0.6f, 0.2f}, {0.2f, 0.2f, 0.7f}};
        MapProps p;
        for (int i = 0; i < 10; ++i)
            p.props.push_back({.thing = {MapProps::Thing::Model{"pine"}},
                               .place = MapProps::Scatter{.centre = {1000.0 * i, -500},
                                                          .radius = 400,
                                                          .count = 5'000,
                                                          .seed = static_cast<std::uint64_t>(i) + 1,
                                                          .scale = ModelVary::Range{0.9f, 1.1f}},
                               .clear = 2,
                               .vary = vary});
        return p;
    }();
    return made;
}

// A road runs through every circle on its left half.
bool onRoad(Simd2<float> at) {
    const float x = at.x + 500;
    return x - static_cast<float>(static_cast<int>(x / 1000)) * 1000 < 500;
}

void Expand(benchmark::State& state) {
    const MapProps& p = props();
    const MapProps::World world = [](MapProps::Point m) {
        return Simd2<float>{static_cast<float>(m.x), static_cast<float>(m.y)};
    };
    std::size_t made = 0;
    for (auto _ : state) {
        std::vector<PropCopy> copies = p.copies(world, {}, onRoad, nullptr, 50'000);
        made = copies.size();
        benchmark::DoNotOptimize(copies);
    }
    state.counters["copies"] = static_cast<double>(made);
}

void Draws(benchmark::State& state) {
    SeededRNG rng(1);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (int i = 0; i < 400'000; ++i)
            sum += rng.next();
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(Expand)->Unit(benchmark::kMillisecond);
BENCHMARK(Draws)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    props();
    return bench_support::runWithRatios(argc, argv, {{"Expand", "Draws"}});
}
