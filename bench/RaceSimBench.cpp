// The race simulator over whole races: 40 fill bots over 40 km on a built-in map at the 0.1 s step
// the bot engine ticks at, with two people beside them. Each iteration is one race; the items are
// bot steps, and the counters say how much faster than real time the race runs. The long race
// shows that memory stays flat: resident memory at 10 simulated minutes against the most it reached
// from then to the end (over 60 minutes of racing at 60 km), read from the trace's minute lines.
#include "RovanCore/Bots/RaceSim.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"
#include "BenchMemory.hpp"

#include <malloc.h>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

constexpr double step = 0.1;

const std::vector<RaceSim::Person> people{{"Ann", 3.6}, {"Bo", 3.0, 80, 300}};

std::string map() {
    return MapLibrary::multiplayerIDs().front();
}

void BM_RaceSim40Bots40Km(benchmark::State& state) {
    double seconds = 0;
    std::int64_t bots = 0;
    for (auto _ : state) {
        const auto report = RaceSim::run(map(), RideMode::scratch, 40, RiderCategory::b, 7, 40, people, step);
        seconds = report.seconds;
        bots = 0;
        for (const auto& f : report.finishers)
            bots += f.isPerson ? 0 : 1;
    }
    const double steps = (seconds + 5) / step;
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(steps * static_cast<double>(bots)));
    state.counters["bots"] = static_cast<double>(bots);
    state.counters["race_minutes"] = seconds / 60;
    state.counters["sim_seconds_per_second"] =
        benchmark::Counter(seconds + 5, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RaceSim40Bots40Km)->Unit(benchmark::kSecond)->Iterations(2);

// Resident memory at minute 10 of racing, then the peak from there to the end.
void BM_RaceSimMemoryOverAnHour(benchmark::State& state) {
    double at10 = 0, peakAfter = 0, lastMinute = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const auto report = RaceSim::run(map(), RideMode::scratch, 60, RiderCategory::b, 11, 40, people, step,
                                         [&](const std::string& line) {
                                             if (line.find(" min, ") == std::string::npos) return;
                                             const auto minute = std::stod(line.substr(0, line.find(' ')));
                                             lastMinute = minute;
                                             if (minute == 10) {
                                                 at10 = bench_support::statusMiB("VmRSS:");
                                                 bench_support::resetPeak();
                                             }
                                         });
        peakAfter = bench_support::statusMiB("VmHWM:");
        benchmark::DoNotOptimize(report.seconds);
    }
    state.counters["resident_at_10_min_MiB"] = at10;
    state.counters["peak_after_10_min_MiB"] = peakAfter;
    state.counters["growth_MiB"] = peakAfter - at10;
    state.counters["last_minute"] = lastMinute;
}
BENCHMARK(BM_RaceSimMemoryOverAnHour)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!bench_support::loadContentMaps()) return 1;
    return bench_support::runWithRatios(argc, argv, {});
}
