// The coach's schedule of the longest workouts: one of 21,600 steps (the most a workout file holds)
// mixing every role, so every kind of built-in line is written, and a six-hour ride of long steps.
// The reference beside them is a plain copy of the same workout, the least the coach does.
#include "BenchMain.hpp"

#include "RovanCore/Workouts/WorkoutCoach.hpp"

using namespace rovancore;

namespace {

WorkoutStep step(WorkoutStep::Role role, double seconds, double from, double to = -1) {
    WorkoutStep s;
    s.role = role;
    s.seconds = seconds;
    s.from = from;
    s.to = to < 0 ? from : to;
    s.cue = role == WorkoutStep::Role::work ? WorkoutStep::Cue::effort : WorkoutStep::Cue::steady;
    s.label = "Step";
    return s;
}

const Workout& mostSteps() {
    using R = WorkoutStep::Role;
    static const Workout w = [] {
        const std::vector<WorkoutStep> cycle{step(R::work, 40, 1.2),    step(R::rest, 30, 0.5),
                                             step(R::work, 610, 1.0),   step(R::rest, 120, 0.5),
                                             step(R::steady, 250, 0.7), step(R::ramp, 60, 0.6, 1.3)};
        std::vector<WorkoutStep> steps{step(R::warmup, 600, 0.55)};
        while (steps.size() < 21'599)
            steps.push_back(cycle[steps.size() % cycle.size()]);
        steps.push_back(step(R::cooldown, 600, 0.5));
        return Workout("most", "Most steps", Workout::Focus::mixed, "", Workout::numbered(steps));
    }();
    return w;
}

// Six hours: warm-up, ten 20-minute efforts with 10-minute rests, a long steady block, cool-down.
const Workout& sixHours() {
    using R = WorkoutStep::Role;
    static const Workout w = [] {
        std::vector<WorkoutStep> steps{step(R::warmup, 1200, 0.55)};
        for (int i = 0; i < 10; ++i) {
            steps.push_back(step(R::work, 1200, 0.95));
            steps.push_back(step(R::rest, 600, 0.5));
        }
        steps.push_back(step(R::steady, 1800, 0.7));
        steps.push_back(step(R::cooldown, 1200, 0.5));
        return Workout("six", "Six hours", Workout::Focus::mixed, "", Workout::numbered(steps));
    }();
    return w;
}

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

} // namespace

BENCHMARK(CoachMostSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyMostSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(CoachSixHours)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopySixHours)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench_support::runWithRatios(
        argc, argv, {{"CoachMostSteps", "CopyMostSteps"}, {"CoachSixHours", "CopySixHours"}});
}
