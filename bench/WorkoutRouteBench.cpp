// Where to start a workout on a lap: a six-hour workout of climbs and sprints (the longest a
// workout file holds, so every one of the 120 candidates rides 1,440 samples) on a 20 km lap of
// rolling road. The reference beside it is the least the call must do: the same 172,800
// steady-speed solves over the lap's grades, without the scoring, the grade look-ups or the walk.
#include "BenchMain.hpp"

#include "RovanCore/Model/Course.hpp"
#include "RovanCore/Model/Physics.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutRoute.hpp"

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

void BestStartSixHours(benchmark::State& state) {
    double start = 0;
    for (auto _ : state) {
        start = WorkoutRoute::bestStart(sixHours(), lap().course, lap().road.length, ftp, mass);
        benchmark::DoNotOptimize(start);
    }
    state.counters["start_m"] = start;
    state.counters["duration_s"] = sixHours().duration();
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

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {{"BestStartSixHours", "SteadySpeedSolves"}});
}
