// The coach's schedule of the longest workouts: one of 21,600 steps (the most a workout file holds)
// mixing every role, so every kind of built-in line is written, and a six-hour ride of long steps.
// The longest built-in workout beside them. The reference beside each is a plain copy of the same
// workout, the least the coach does.
#include "BenchMain.hpp"
#include "BenchWorkouts.hpp"

#include "RovanCore/Workouts/WorkoutCoach.hpp"

#include <stdexcept>

using namespace rovancore;

namespace {

using bench_support::mostSteps;
using bench_support::sixHours;

void CoachMostSteps(benchmark::State& state) {
    for (auto _ : state) {
        WorkoutCoach coach(mostSteps());
        benchmark::DoNotOptimize(coach);
    }
    state.counters["cues"] = static_cast<double>(WorkoutCoach(mostSteps()).cues().size());
}

void CopyMostSteps(benchmark::State& state) {
    for (auto _ : state) {
        Workout copy = mostSteps();
        benchmark::DoNotOptimize(copy);
    }
}

void CoachSixHours(benchmark::State& state) {
    for (auto _ : state) {
        WorkoutCoach coach(sixHours());
        benchmark::DoNotOptimize(coach);
    }
    state.counters["cues"] = static_cast<double>(WorkoutCoach(sixHours()).cues().size());
}

void CopySixHours(benchmark::State& state) {
    for (auto _ : state) {
        Workout copy = sixHours();
        benchmark::DoNotOptimize(copy);
    }
}

// The longest workout of the built-in library (the checkout's Content/Workouts, or ROVAN_WORKOUTS).
const Workout& longestBuiltIn() {
    const Workout* longest = nullptr;
    for (const Workout& w : Workout::library())
        if (!longest || w.duration() > longest->duration()) longest = &w;
    if (!longest)
        throw std::runtime_error("no built-in workouts: run from the checkout or set ROVAN_WORKOUTS");
    return *longest;
}

void CoachLongestBuiltIn(benchmark::State& state) {
    const Workout& workout = longestBuiltIn();
    for (auto _ : state) {
        WorkoutCoach coach(workout);
        benchmark::DoNotOptimize(coach);
    }
    state.SetLabel(workout.id());
    state.counters["cues"] = static_cast<double>(WorkoutCoach(workout).cues().size());
}

void CopyLongestBuiltIn(benchmark::State& state) {
    const Workout& workout = longestBuiltIn();
    for (auto _ : state) {
        Workout copy = workout;
        benchmark::DoNotOptimize(copy);
    }
}

} // namespace

BENCHMARK(CoachMostSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyMostSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(CoachSixHours)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopySixHours)->Unit(benchmark::kMicrosecond);
BENCHMARK(CoachLongestBuiltIn)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyLongestBuiltIn)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv,
                                        {{"CoachMostSteps", "CopyMostSteps"},
                                         {"CoachSixHours", "CopySixHours"},
                                         {"CoachLongestBuiltIn", "CopyLongestBuiltIn"}});
}
