// The calendar's races of seven days in Berlin (336 slots: each slot's event, the kept races' lengths
// from their laps), cold once at start (no lap built yet, timed by hand and printed) and warm, beside
// a reference of the bare events of the same slots. Ratios are rates, ours over the reference.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Plans/PlanInputs.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"

#include <chrono>
#include <cstdio>

using namespace rovancore;

namespace {

constexpr double monday = 1'796'598'000; // Monday 7 December 2026, 00:00 in Berlin
constexpr double day = 86'400;

const LocalCalendar& berlin() {
    static const auto calendar = LocalCalendar::inZone("Europe/Berlin");
    return *calendar;
}

std::size_t sevenDays() {
    std::size_t count = 0;
    const CalendarRaces races;
    for (int d = 0; d < 7; ++d)
        count += races.races(monday + d * day + 3600, berlin()).size();
    return count;
}

void BM_CalendarRacesWeekWarm(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sevenDays());
    state.SetItemsProcessed(state.iterations());
}

void BM_BareEventsWeek(benchmark::State& state) {
    const std::int64_t first = EventCalendar::slotOf(monday);
    for (auto _ : state) {
        for (std::int64_t n = first; n < first + 7 * 48; ++n)
            benchmark::DoNotOptimize(EventCalendar::event(n));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CalendarRacesWeekWarm);
BENCHMARK(BM_BareEventsWeek);

} // namespace

int main(int argc, char** argv) {
    if (!bench_support::loadContentMaps()) return 1;
    (void)berlin();
    const std::size_t lapsBefore = MapLap::cachedCount();
    const auto start = std::chrono::steady_clock::now();
    const std::size_t races = sevenDays();
    const std::chrono::duration<double, std::milli> cold = std::chrono::steady_clock::now() - start;
    std::printf("cold: %zu races of seven days in %.2f ms, %zu laps built\n", races, cold.count(),
                MapLap::cachedCount() - lapsBefore);
    return bench_support::runWithRatios(argc, argv, {{"BM_CalendarRacesWeekWarm", "BM_BareEventsWeek"}});
}
