// A solo course built on the shortest lap a course counts (100 m, three segments): a 180-minute
// just ride and a six-hour workout. Beside each runs the least a build laid out step by step must
// do, on the segments the build gave: three course constructions (the first course, one of the
// timed segments and the one with forks; the build itself skips the middle one, whose length and
// racing part are the first's) and a bare loop of the ride physics' step over as many 0.5 s steps
// as the ride simulation takes. As in the simulation, each step's grade is read where the steps
// before it ended: a loop whose grades did not hang on its speeds would let the processor run steps
// side by side, which no ride simulation can. The allocator keeps freed memory, so that neither
// side pays for pages the other happens to get back.
#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Workouts/Workout.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"

#include <cmath>
#include <cstdint>
#include <malloc.h>
#include <string>

using namespace rovancore;
using Leg = RouteDesign::Leg;

namespace {

constexpr double ftp = 250;
constexpr double mass = 84;

void registerLap() {
    RouteDesign d;
    d.id = "bench-solo-100";
    d.name = "Bench";
    d.isLoop = true;
    d.points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    d.legs = {Leg::flat(40, 0), Leg::up(30, 3), Leg::down(30, 3)};
    MapLibrary::addDownloaded({d}, std::nullopt, std::nullopt);
}

SoloPlan ride() {
    SoloPlan plan;
    plan.rideMinutes = 180;
    return plan;
}

SoloPlan workout() {
    WorkoutStep step;
    step.role = WorkoutStep::Role::steady;
    step.seconds = 21'600;
    step.from = step.to = 0.7;
    step.label = "Steady";
    SoloPlan plan;
    plan.mode = SoloMode::workout;
    plan.choose(
        Workout("bench-6h", "Six hours", Workout::Focus::endurance, "", {step}, Workout::Origin::built));
    return plan;
}

CourseRequest requestFor(const SoloPlan& plan) {
    CourseRequest request;
    request.mapID = "bench-solo-100";
    request.solo = plan;
    return request;
}

void makeSolo(benchmark::State& state, const SoloPlan& plan) {
    const CourseRequest request = requestFor(plan);
    std::size_t segments = 0;
    for (auto _ : state) {
        const Course course = CourseGenerator::makeSolo(request, plan, ftp, mass);
        segments = course.segments().size();
        benchmark::DoNotOptimize(course.totalLength());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["segments"] = static_cast<double>(segments);
}

void leastWork(benchmark::State& state, const SoloPlan& plan) {
    const CourseRequest request = requestFor(plan);
    const Course built = CourseGenerator::makeSolo(request, plan, ftp, mass);
    const auto steps = static_cast<std::int64_t>(std::ceil(built.estDuration() / 0.5));
    const auto road = built.road();
    for (auto _ : state) {
        const Course first(built.name(), built.subtitle(), request, built.segments(), {}, road,
                           voveravu::Uuid::random());
        const Course second(built.name(), built.subtitle(), request, built.segments(), {}, road,
                            voveravu::Uuid::random());
        const Course last(built.name(), built.subtitle(), request, built.segments(), built.forks(), road,
                          voveravu::Uuid::random());
        double v = 8;
        double s = 0;
        for (std::int64_t i = 0; i < steps; ++i) {
            const double grade = static_cast<double>(static_cast<std::int64_t>(s) & 7) - 3.5;
            v = Physics::step(v, 180 + static_cast<double>(i & 63), grade, mass, 0.5, 1);
            s += 0.5 * v;
        }
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(first.totalLength() + second.totalLength() + last.totalLength());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["steps"] = static_cast<double>(steps);
}

void BM_SoloRide180(benchmark::State& state) {
    makeSolo(state, ride());
}
void BM_SoloRide180LeastWork(benchmark::State& state) {
    leastWork(state, ride());
}
void BM_SoloWorkout6h(benchmark::State& state) {
    makeSolo(state, workout());
}
void BM_SoloWorkout6hLeastWork(benchmark::State& state) {
    leastWork(state, workout());
}

BENCHMARK(BM_SoloRide180)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloRide180LeastWork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloWorkout6h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloWorkout6hLeastWork)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (!bench_support::loadContentMaps()) return 1;
    registerLap();
    return bench_support::runWithRatios(
        argc, argv,
        {{"BM_SoloRide180", "BM_SoloRide180LeastWork"}, {"BM_SoloWorkout6h", "BM_SoloWorkout6hLeastWork"}});
}
