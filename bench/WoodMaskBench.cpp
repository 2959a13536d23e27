// Building wood masks from 1,000,000 trees: spread over 8 × 8 km (a grid of about a million
// cells), and in clumps inside a square whose grid is 6,324 × 6,324 cells, just under the
// 40,000,000-cell cap. Prints the time of a build and the resident memory it adds at its peak,
// beside floor_MiB, the bytes its grids must hold at once (the density grid and one smoothing
// pass, 8 bytes a cell; the wood bytes come after the pass is freed).
#include "RovanCore/Models/WoodMask.hpp"
#include "bench/BenchMain.hpp"
#include "bench/BenchMemory.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using rovancore::WoodMask;

namespace {

constexpr std::size_t treeCount = 1'000'000;

std::vector<WoodMask::Tree> spread(float side) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> place(0, side);
    std::uniform_real_distribution<float> radius(1.5f, 4.5f);
    std::vector<WoodMask::Tree> trees;
    trees.reserve(treeCount);
    for (std::size_t i = 0; i < treeCount; ++i)
        trees.push_back({{place(rng), place(rng)}, radius(rng)});
    return trees;
}

// Woods of 10,000 trees each, scattered over the square; two corner trees fix its size so that
// the grid is 6,324 cells a side (origin −40, (40 + 50,504 + 40) / 8 + 1 cells).
std::vector<WoodMask::Tree> nearCap() {
    constexpr float side = 50'504;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> place(500, side - 500);
    std::normal_distribution<float> around(0, 120);
    std::uniform_real_distribution<float> radius(1.5f, 4.5f);
    std::vector<WoodMask::Tree> trees{{{0, 0}, 1}, {{side, side}, 1}};
    trees.reserve(treeCount);
    while (trees.size() < treeCount) {
        const WoodMask::Point centre{place(rng), place(rng)};
        for (int i = 0; i < 10'000 && trees.size() < treeCount; ++i)
            trees.push_back({{centre.x + around(rng), centre.z + around(rng)}, radius(rng)});
    }
    return trees;
}

void build(benchmark::State& state, const std::vector<WoodMask::Tree>& trees) {
    std::int64_t cells = 0;
    bench_support::memoryCounters(state, [&] {
        const auto mask = WoodMask::fromTrees(trees);
        if (!mask) return;
        cells = mask->nx * mask->nz;
    });
    if (cells == 0) {
        state.SkipWithError("no mask");
        return;
    }
    for (auto _ : state) {
        auto mask = WoodMask::fromTrees(trees);
        benchmark::DoNotOptimize(mask);
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["floor_MiB"] = static_cast<double>(cells) * 8 / (1 << 20);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * trees.size()));
}

void Forest8km(benchmark::State& state) {
    static const std::vector<WoodMask::Tree> trees = spread(8'000);
    build(state, trees);
}
BENCHMARK(Forest8km)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void NearCellCap(benchmark::State& state) {
    static const std::vector<WoodMask::Tree> trees = nearCap();
    build(state, trees);
}
BENCHMARK(NearCellCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {});
}
