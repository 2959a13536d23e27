// Where to start a workout on a lap: a six-hour workout of climbs and sprints (the longest a
// workout file holds, so every one of the 120 candidates rides 1,440 samples) on a 20 km lap of
// rolling road. The reference beside it is the least the call must do: the same 172,800
// steady-speed solves over the lap's grades, without the scoring, the grade look-ups or the walk.
// Beside them, the longest built-in workout (five hours of endurance, without a sprint or a climb,
// so the road does not matter) and the longest built-in one where it does.
#include "BenchMain.hpp"

#include <algorithm>
#include <stdexcept>

#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Rider/WorkoutRoute.hpp"
#include "RovanCore/Workouts/Workout.hpp"

using namespace rovancore;

namespace {

constexpr double ftp = 250;
constexpr double mass = 75;

WorkoutStep step(WorkoutStep::Role role, double seconds, double from,
                 WorkoutStep::Cue cue = WorkoutStep::Cue::steady) {
    WorkoutStep s;
    s.role = role;
    s.seconds = seconds;
    s.from = s.to = from;
    s.cue = cue;
    s.label = "Step";
    return s;
}

// 20 km of rolling road: climbs, descents and flats of a few hundred metres to two kilometres.
struct Lap {
    LapRoad road;
    Course course;

    Lap() : road(roadOf()), course(courseOf(road)) {}

    static std::vector<RoadProfile::Run> runs() {
        const std::vector<RoadProfile::Run> pattern{{1500, 0.5}, {1000, 6},    {1500, -3}, {2000, 1},
                                                    {1200, 4},   {1800, -2.5}, {1000, 0}};
        std::vector<RoadProfile::Run> out;
        double length = 0;
        for (std::size_t k = 0; length < 20'000; ++k) {
            RoadProfile::Run run = pattern[k % pattern.size()];
            run.length = std::min(run.length, 20'000 - length);
            length += run.length;
            out.push_back(run);
        }
        return out;
    }
    static LapRoad roadOf() {
        LapRoad road;
        road.main = RoadProfile(runs(), true);
        road.length = road.main.length;
        return road;
    }
    static Course courseOf(const LapRoad& road) {
        std::vector<Segment> segments;
        for (const auto& run : runs())
            segments.push_back(
                Segment{Segment::Kind::flat, run.length, run.grade, 0.8, run.length / 8, {}, {}, {}});
        return Course("Lap", "", CourseRequest{}, segments, {}, road, voveravu::Uuid{});
    }
};

const Lap& lap() {
    static const Lap l;
    return l;
}

// Six hours: a warm-up, then climbs, sprints and rests in turn, a steady block, a cool-down.
const Workout& sixHours() {
    using R = WorkoutStep::Role;
    using C = WorkoutStep::Cue;
    static const Workout w = [] {
        std::vector<WorkoutStep> steps{step(R::warmup, 1200, 0.55)};
        for (int k = 0; k < 16; ++k) {
            steps.push_back(step(R::work, 480, 1.0, C::climb));
            steps.push_back(step(R::rest, 240, 0.5));
            steps.push_back(step(R::work, 30, 1.6, C::sprint));
            steps.push_back(step(R::rest, 270, 0.5));
        }
        steps.push_back(step(R::steady, 2880, 0.7));
        steps.push_back(step(R::cooldown, 1200, 0.5));
        return Workout("six", "Six hours", Workout::Focus::mixed, "", Workout::numbered(steps));
    }();
    return w;
}

void bestStartOf(benchmark::State& state, const Workout& workout);

void BestStartSixHours(benchmark::State& state) {
    bestStartOf(state, sixHours());
}

// The longest built-in workout, or the longest with a sprint or a climb.
const Workout& longestBuiltIn(bool roadMatters) {
    const Workout* longest = nullptr;
    for (const Workout& w : Workout::library()) {
        const bool matters = std::any_of(w.steps().begin(), w.steps().end(), [](const WorkoutStep& s) {
            return s.role == WorkoutStep::Role::work &&
                   (s.cue == WorkoutStep::Cue::sprint || s.cue == WorkoutStep::Cue::climb);
        });
        if ((!roadMatters || matters) && (!longest || w.duration() > longest->duration())) longest = &w;
    }
    if (!longest)
        throw std::runtime_error("no built-in workouts: run from the checkout or set ROVAN_WORKOUTS");
    return *longest;
}

void bestStartOf(benchmark::State& state, const Workout& workout) {
    double start = 0;
    for (auto _ : state) {
        start = WorkoutRoute::bestStart(workout, lap().course, lap().road.length, ftp, mass);
        benchmark::DoNotOptimize(start);
    }
    state.SetLabel(workout.id());
    state.counters["start_m"] = start;
    state.counters["duration_s"] = workout.duration();
}

void BestStartLongestBuiltIn(benchmark::State& state) {
    bestStartOf(state, longestBuiltIn(false));
}

void BestStartLongestBuiltInOnRoad(benchmark::State& state) {
    bestStartOf(state, longestBuiltIn(true));
}

void SteadySpeedSolves(benchmark::State& state) {
    std::vector<double> grades;
    for (int k = 0; k < 1440; ++k)
        grades.push_back(lap().course.grade(k * 13.9));
    for (auto _ : state) {
        double sum = 0;
        for (int j = 0; j < 120; ++j)
            for (const double g : grades)
                sum += Physics::steadySpeed(ftp * (0.5 + 0.001 * j), g, mass);
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BestStartSixHours)->Unit(benchmark::kMillisecond);
BENCHMARK(SteadySpeedSolves)->Unit(benchmark::kMillisecond);
BENCHMARK(BestStartLongestBuiltIn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BestStartLongestBuiltInOnRoad)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv,
                                        {{"BestStartSixHours", "SteadySpeedSolves"},
                                         {"BestStartLongestBuiltIn", "SteadySpeedSolves"},
                                         {"BestStartLongestBuiltInOnRoad", "SteadySpeedSolves"}});
}
