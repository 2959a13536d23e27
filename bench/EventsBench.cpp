// The race id of a calendar race on one of the program's own maps with its lap already cached
// (a map-library look-up, a cached lap look-up, the custom-map check, the identity text and one
// SHA-256), beside the SHA-256 of the same identity text alone and the identity text alone.
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Events.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"

using namespace rovancore;

namespace {

EventSpec calendarRace() {
    const auto home = EventCalendar::homeMaps();
    EventSpec race = EventCalendar::race(RideMode::scratch, home.front(), 20, 1767225600);
    race.series = EventCalendar::series(race.start);
    race.category = RiderCategory::b;
    race.raceID(); // builds and caches the lap
    return race;
}

void BM_RaceIDWarm(benchmark::State& state) {
    const EventSpec race = calendarRace();
    for (auto _ : state)
        benchmark::DoNotOptimize(race.raceID());
    state.SetItemsProcessed(state.iterations());
}

void BM_IdentityTextOnly(benchmark::State& state) {
    const EventSpec race = calendarRace();
    for (auto _ : state)
        benchmark::DoNotOptimize(race.identityText());
    state.SetItemsProcessed(state.iterations());
}

void BM_Sha256OfIdentityText(benchmark::State& state) {
    const std::string text = calendarRace().identityText();
    const voveravu::ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(voveravu::sha256(bytes));
    state.SetItemsProcessed(state.iterations());
    state.counters["text_bytes"] = static_cast<double>(text.size());
}

BENCHMARK(BM_RaceIDWarm);
BENCHMARK(BM_IdentityTextOnly);
BENCHMARK(BM_Sha256OfIdentityText);

} // namespace

int main(int argc, char** argv) {
    if (!bench_support::loadContentMaps()) return 1;
    return bench_support::runWithRatios(
        argc, argv, {{"BM_RaceIDWarm", "BM_Sha256OfIdentityText"}, {"BM_RaceIDWarm", "BM_IdentityTextOnly"}});
}
