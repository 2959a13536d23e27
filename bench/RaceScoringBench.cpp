// The standings of a 1,000-rider race in which every rider has announced 100 line crossings (lap
// lines, sprint and climb banners over 20 laps, and the finish): a points race, where every banner
// is scored, and an elimination race, where the laps are decided. The reference sorts the same
// 100,000 crossings by time once, the least any scoring of them must do.
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanCore/Support/SeededRNG.hpp"

#include "BenchMain.hpp"

#include <algorithm>
#include <string>
#include <vector>

using namespace rovancore;
using rovanwire::CrossingMsg;

namespace {

constexpr int riders = 1000;
constexpr int laps = 20;
constexpr int crossingsEach = 100; // per lap: the line, 2 sprints, 2 climbs; the finish replaces one

const std::vector<Entrant>& field() {
    static const std::vector<Entrant> entrants = [] {
        SeededRNG rng(43);
        const char* digits = "0123456789abcdef";
        std::vector<Entrant> out;
        for (int i = 0; i < riders; ++i) {
            Entrant e;
            e.id.assign(64, '0');
            for (auto& c : e.id)
                c = digits[rng.next(16)];
            e.category = "ABCD"[rng.next(4)];
            e.progress = 20 * 5000 + rng.uniform(0, 100);
            const double pace = rng.uniform(380, 420); // seconds a lap
            for (int lap = 1; lap <= laps; ++lap) {
                const double t = lap * pace;
                e.crossings.push_back({1, CrossingMsg::Kind::lap, 0, lap, t + rng.uniform(0, 5)});
                for (int b = 0; b < 2; ++b) {
                    e.crossings.push_back(
                        {1, CrossingMsg::Kind::sprint, b, lap, t + 100 * b + rng.uniform(0, 5)});
                    e.crossings.push_back(
                        {1, CrossingMsg::Kind::kom, b, lap, t + 150 * b + rng.uniform(0, 5)});
                }
            }
            e.crossings.back() = {1, CrossingMsg::Kind::finish, 0, laps, laps * pace + rng.uniform(0, 5)};
            out.push_back(std::move(e));
        }
        return out;
    }();
    return entrants;
}

void scoring(benchmark::State& state, RideMode mode) {
    const EventSpec event(mode, "harbour-crit", laps, 1'800'000'000);
    const auto& entrants = field();
    for (auto _ : state) {
        auto standings = RaceScoring::standings(event, entrants, 1e6);
        benchmark::DoNotOptimize(standings.data());
    }
    state.SetItemsProcessed(state.iterations() * riders * crossingsEach);
}

void BM_StandingsPointsRace(benchmark::State& state) {
    scoring(state, RideMode::points);
}
BENCHMARK(BM_StandingsPointsRace)->Unit(benchmark::kMillisecond);

void BM_StandingsEliminationRace(benchmark::State& state) {
    scoring(state, RideMode::elimination);
}
BENCHMARK(BM_StandingsEliminationRace)->Unit(benchmark::kMillisecond);

void BM_StandingsScratchRace(benchmark::State& state) {
    scoring(state, RideMode::scratch);
}
BENCHMARK(BM_StandingsScratchRace)->Unit(benchmark::kMillisecond);

void BM_ReferenceSortCrossings(benchmark::State& state) {
    const auto& entrants = field();
    std::vector<std::pair<double, std::size_t>> all;
    for (auto _ : state) {
        all.clear();
        for (std::size_t i = 0; i < entrants.size(); ++i)
            for (const auto& c : entrants[i].crossings)
                all.emplace_back(c.time, i);
        std::sort(all.begin(), all.end());
        benchmark::DoNotOptimize(all.data());
    }
    state.SetItemsProcessed(state.iterations() * riders * crossingsEach);
}
BENCHMARK(BM_ReferenceSortCrossings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv,
                                        {{"BM_StandingsPointsRace", "BM_ReferenceSortCrossings"},
                                         {"BM_StandingsEliminationRace", "BM_ReferenceSortCrossings"},
                                         {"BM_StandingsScratchRace", "BM_ReferenceSortCrossings"}});
}
