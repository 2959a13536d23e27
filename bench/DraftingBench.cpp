// The cost of every rider's draft among all riders on the road, 1,000 riders (a million pairs a
// round): the road draft (rider ids compared as texts), the race simulator's lane draft, and as
// the reference a bare pass over the same pairs that only tests each gap and keeps the best.
#include "RovanCore/Courses/Drafting.hpp"
#include "RovanCore/Multiplayer/LaneDraft.hpp"
#include "RovanCore/Support/SeededRNG.hpp"

#include "BenchMain.hpp"

#include <algorithm>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

constexpr int riders = 1000;

// A bunch spread over 2 km of a 10 km lap, so each rider has a few wheels within reach; ids are
// 64 hexadecimal digits, as rider keys are.
struct Field {
    std::vector<RiderPosition> road;
    std::vector<LaneDraft::Rider> lanes;

    Field() {
        SeededRNG rng(34);
        const char* digits = "0123456789abcdef";
        for (int i = 0; i < riders; ++i) {
            std::string id(64, '0');
            for (auto& c : id)
                c = digits[rng.next(16)];
            const double s = rng.uniform(0, 2000);
            road.push_back({id, s, rng.uniform(8, 14)});
            lanes.push_back({s, static_cast<int>(rng.inClosedRange(-2, 2))});
        }
    }
};

const Field& field() {
    static const Field f;
    return f;
}

void BM_DraftingAllPairs(benchmark::State& state) {
    const auto& road = field().road;
    for (auto _ : state) {
        double sum = 0;
        for (const auto& rider : road)
            sum += Drafting::drag(rider.id, rider.distance, road, 9, 1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * riders * riders);
}
BENCHMARK(BM_DraftingAllPairs)->Unit(benchmark::kMillisecond);

void BM_LaneDraftAllPairs(benchmark::State& state) {
    const auto& lanes = field().lanes;
    for (auto _ : state) {
        double sum = 0;
        for (const auto& rider : lanes)
            sum += LaneDraft::drag(rider.s, rider.lane, lanes, 5, 10000.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * riders * riders);
}
BENCHMARK(BM_LaneDraftAllPairs)->Unit(benchmark::kMillisecond);

void BM_ReferenceGapScan(benchmark::State& state) {
    std::vector<double> distances;
    for (const auto& rider : field().road)
        distances.push_back(rider.distance);
    for (auto _ : state) {
        double sum = 0;
        for (const double s : distances) {
            double best = 1;
            for (const double other : distances) {
                const double gap = other - s;
                if (gap > 0.3 && gap < 9) best = std::min(best, gap);
            }
            sum += best;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * riders * riders);
}
BENCHMARK(BM_ReferenceGapScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(
        argc, argv,
        {{"BM_DraftingAllPairs", "BM_ReferenceGapScan"}, {"BM_LaneDraftAllPairs", "BM_ReferenceGapScan"}});
}
