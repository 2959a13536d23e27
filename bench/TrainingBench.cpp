// A ride's analysis (stress, zones, bests over the power curve's 18 durations) of a 2-hour and a
// 24-hour ride at one sample a second, beside a reference of 20 plain summing passes over the same
// samples. Ratios are rates, ours over the reference: 0.5 means the analysis takes twice as long.
#include "BenchMain.hpp"

#include "RovanCore/Training/RideAnalysis.hpp"

#include <cstdint>
#include <optional>
#include <vector>

using rovancore::RideAnalysis;

namespace {

struct Ride {
    std::vector<double> watts;
    std::vector<std::optional<std::int64_t>> heart;
};

const Ride& ride(std::size_t seconds) {
    static std::vector<std::pair<std::size_t, Ride>> made;
    for (const auto& [length, r] : made)
        if (length == seconds) return r;
    Ride r;
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < seconds; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto noise = static_cast<double>(state >> 54); // 0 to 1023
        r.watts.push_back(i % 900 < 60 ? 0 : 120 + noise / 4 + (i % 1800 < 300 ? 150 : 0));
        r.heart.push_back(i % 97 == 0 ? std::nullopt : std::optional<std::int64_t>(110 + (i / 60) % 60));
    }
    made.emplace_back(seconds, std::move(r));
    return made.back().second;
}

void analyse(benchmark::State& state, std::size_t seconds) {
    const Ride& r = ride(seconds);
    for (auto _ : state) {
        RideAnalysis analysis = RideAnalysis::of(r.watts, r.heart, 250, 190);
        benchmark::DoNotOptimize(analysis);
    }
    state.SetItemsProcessed(state.iterations());
}

void sumPasses(benchmark::State& state, std::size_t seconds) {
    const Ride& r = ride(seconds);
    for (auto _ : state) {
        for (int pass = 0; pass < 20; ++pass) {
            double sum = 0;
            for (const double w : r.watts)
                sum += w;
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void Analyse2h(benchmark::State& state) {
    analyse(state, 7'200);
}
void SumPasses2h(benchmark::State& state) {
    sumPasses(state, 7'200);
}
void Analyse24h(benchmark::State& state) {
    analyse(state, 86'400);
}
void SumPasses24h(benchmark::State& state) {
    sumPasses(state, 86'400);
}
BENCHMARK(Analyse2h)->Unit(benchmark::kMicrosecond);
BENCHMARK(SumPasses2h)->Unit(benchmark::kMicrosecond);
BENCHMARK(Analyse24h)->Unit(benchmark::kMicrosecond);
BENCHMARK(SumPasses24h)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv,
                                        {{"Analyse2h", "SumPasses2h"}, {"Analyse24h", "SumPasses24h"}});
}
