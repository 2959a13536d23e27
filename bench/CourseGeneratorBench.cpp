// Building generated courses: a 6 h gran fondo with forks on a 10 km design with two splits and no
// real-world scale, and a 6 h gran fondo fitted onto the shortest lap of the tests' fixture maps
// (harbour-crit, 2.43 km of four segments, true to scale as every map file's design is). The
// reference for each is the Course constructor on the same segments and forks (its 5 m heights are
// the floor of what building a course costs).
#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "VoverAvu/Support/Uuid.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace rovancore;
using Leg = RouteDesign::Leg;

namespace {

constexpr double ftp = 250;
constexpr double mass = 84;

CourseRequest request(const char* map) {
    static const bool registered = [] {
        RouteDesign forked = rovantest::square("bench-split", {Leg::flat(10'000, 0)});
        forked.splits = {rovantest::split(0.3, 0.45), rovantest::split(0.6, 0.75)};
        MapLibrary::addDownloaded({forked}, std::nullopt, std::nullopt);
        return true;
    }();
    (void)registered;
    CourseRequest r;
    r.type = CourseType::granFondo;
    r.durationMin = 360;
    r.mapID = map;
    return r;
}

void makeCourse(benchmark::State& state, const char* map) {
    const CourseRequest r = request(map);
    std::size_t segments = 0;
    for (auto _ : state) {
        Course course = CourseGenerator::make(r, ftp, mass);
        segments = course.segments().size();
        benchmark::DoNotOptimize(course);
    }
    state.counters["segments"] = static_cast<double>(segments);
}

void constructCourse(benchmark::State& state, const char* map) {
    const Course made = CourseGenerator::make(request(map), ftp, mass);
    for (auto _ : state) {
        Course course(made.name(), made.subtitle(), made.request(), made.segments(), made.forks(),
                      made.road(), made.id());
        benchmark::DoNotOptimize(course);
    }
    state.counters["segments"] = static_cast<double>(made.segments().size());
    state.counters["forks"] = static_cast<double>(made.forks().size());
}

void BM_MakeGranFondoWithForks(benchmark::State& state) {
    makeCourse(state, "bench-split");
}
void BM_CourseOfGranFondoWithForks(benchmark::State& state) {
    constructCourse(state, "bench-split");
}
void BM_MakeGranFondoOnLaps(benchmark::State& state) {
    makeCourse(state, "harbour-crit");
}
void BM_CourseOfGranFondoOnLaps(benchmark::State& state) {
    constructCourse(state, "harbour-crit");
}

BENCHMARK(BM_MakeGranFondoWithForks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseOfGranFondoWithForks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeGranFondoOnLaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseOfGranFondoOnLaps)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!bench_support::loadMaps("tests/RovanCore/Maps/BuiltInMaps")) return 1;
    return bench_support::runWithRatios(argc, argv,
                                        {{"BM_MakeGranFondoWithForks", "BM_CourseOfGranFondoWithForks"},
                                         {"BM_MakeGranFondoOnLaps", "BM_CourseOfGranFondoOnLaps"}});
}
