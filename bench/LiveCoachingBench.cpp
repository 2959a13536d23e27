// The live coaching values fed one hour of readings at 60 Hz, as a ride feeds them: the coach's
// hints and the gantry over the road, on the 21,600-step workout built in code (the most a
// workout file holds). The reference beside them is the target look-up every reading needs anyway
// (the step under way by binary search, and its target). Each run prints the time per reading.
#include "BenchMain.hpp"
#include "BenchWorkouts.hpp"

#include "RovanCore/Rider/WorkoutGantry.hpp"
#include "RovanCore/Workouts/CoachHints.hpp"

#include <cmath>

using namespace rovancore;

namespace {

constexpr int rate = 60;
constexpr int readings = 3600 * rate;
constexpr double ftp = 250;

// A rider who wanders around the target: ±20 % over half a minute, cadence 70 to 100.
CoachHints::Reading readingAt(int i) {
    const double t = static_cast<double>(i) / rate;
    const double target = ftp * bench_support::mostSteps().pct(t);
    return {t, target * (1 + 0.2 * std::sin(t / 5)), 85 + 15 * std::sin(t / 9), target, false};
}

void perReading(benchmark::State& state) {
    state.counters["per_reading"] = benchmark::Counter(
        readings, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void HintsHour(benchmark::State& state) {
    const WorkoutCoach coach(bench_support::mostSteps());
    std::int64_t hints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CoachHints live(coach);
        state.ResumeTiming();
        for (int i = 0; i < readings; ++i)
            hints += live.update(readingAt(i)).has_value();
    }
    perReading(state);
    state.counters["hints_per_hour"] = static_cast<double>(hints) / static_cast<double>(state.iterations());
}

void GantryHour(benchmark::State& state) {
    const auto marks = WorkoutGantry::marks(bench_support::mostSteps());
    std::int64_t shown = 0;
    for (auto _ : state) {
        WorkoutGantry gantry;
        for (int i = 0; i < readings; ++i) {
            const CoachHints::Reading r = readingAt(i);
            // About 9 m/s, a little faster when pushing.
            shown += gantry.update(marks, r.clock, r.clock * 9 + std::sin(r.clock / 5) * 4).has_value();
        }
    }
    perReading(state);
    state.counters["marks"] = static_cast<double>(marks.size());
    state.counters["shown_share"] =
        static_cast<double>(shown) / static_cast<double>(state.iterations()) / readings;
}

// The readings alone: what every reading costs before either value sees it.
void TargetHour(benchmark::State& state) {
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < readings; ++i)
            sum += readingAt(i).power;
        benchmark::DoNotOptimize(sum);
    }
    perReading(state);
}

} // namespace

BENCHMARK(HintsHour)->Unit(benchmark::kMillisecond);
BENCHMARK(GantryHour)->Unit(benchmark::kMillisecond);
BENCHMARK(TargetHour)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv,
                                        {{"HintsHour", "TargetHour"}, {"GantryHour", "TargetHour"}});
}
