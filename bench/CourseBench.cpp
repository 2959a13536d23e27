// Per-distance queries of a course on a lap road (30 laps of 10 km, three forks a lap, every third
// taken), at 1,024 spread distances: the segment index, the place on the road, the height and the
// grade. The reference is a bare std::upper_bound over the same arrays (the segment starts, the
// lap starts), the search each query begins with.
#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Support/SeededRNG.hpp"

#include "BenchMain.hpp"

#include <algorithm>
#include <vector>

using namespace rovancore;

namespace {

constexpr int laps = 30;
constexpr double lapLength = 10'000;

struct Setup {
    Course course;
    std::vector<double> starts;
    std::vector<double> lapStarts;
    std::vector<double> distances;

    static Course make() {
        const std::vector<RoadProfile::Run> lap{{1500, 0.5}, {1000, 6},    {1500, -3}, {2000, 1},
                                                {1200, 4},   {1800, -2.5}, {1000, 0}};
        LapRoad road;
        road.length = lapLength;
        road.main = RoadProfile(lap, true);
        road.forkCount = 3;
        const double forkAt[3] = {1500, 4000, 6000};
        const double forkMain[3] = {1000, 2000, 1200};
        for (int f = 0; f < 3; ++f)
            road.branches[f] = RoadProfile::branch(std::vector<RoadProfile::Run>{{forkMain[f] * 1.2, 2}}, lap,
                                                   road.main, forkAt[f], forkAt[f] + forkMain[f]);
        std::vector<Segment> segments;
        std::vector<CourseFork> forks;
        for (int k = 0; k < laps; ++k) {
            for (const auto& run : lap)
                for (int piece = 0; piece < 4; ++piece)
                    segments.push_back(Segment{run.grade > 2 ? Segment::Kind::climb : Segment::Kind::flat,
                                               run.length / 4,
                                               run.grade,
                                               0.8,
                                               run.length / 32,
                                               {},
                                               {},
                                               {}});
            for (int f = 0; f < 3; ++f) {
                CourseFork fork;
                fork.id = k * 3 + f;
                fork.start = fork.baseStart = k * lapLength + forkAt[f];
                fork.mainLength = forkMain[f];
                fork.altLength = forkMain[f] * 1.2;
                fork.altSegments = {Segment{Segment::Kind::flat, fork.altLength, 2, 0.8, 60, {}, {}, {}}};
                forks.push_back(fork);
            }
        }
        Course course("Bench", "", CourseRequest{}, segments, forks, road, voveravu::Uuid::random());
        for (int id = 0; id < laps * 3; id += 3)
            course = course.resolving(id, true);
        return course;
    }

    static std::vector<double> numbers(const JSONValue& list) {
        std::vector<double> out;
        for (const auto& item : list.elements())
            out.push_back(item.asDouble());
        return out;
    }

    Setup()
        : course(make()), starts(course.starts()), lapStarts(numbers(*course.toJSON().find("lapStarts"))) {
        SeededRNG rng(38);
        for (int i = 0; i < 1024; ++i)
            distances.push_back(rng.uniform(0, course.totalLength()));
    }
};

const Setup& setup() {
    static const Setup s;
    return s;
}

template <class Query> void run(benchmark::State& state, Query&& query) {
    const auto& distances = setup().distances;
    for (auto _ : state)
        for (const double x : distances)
            benchmark::DoNotOptimize(query(x));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * distances.size()));
}

void BM_CourseSegmentIndex(benchmark::State& state) {
    const Course& course = setup().course;
    run(state, [&](double x) { return course.segmentIndex(x); });
}
void BM_CoursePlace(benchmark::State& state) {
    const Course& course = setup().course;
    run(state, [&](double x) { return course.place(x).s; });
}
void BM_CourseElevation(benchmark::State& state) {
    const Course& course = setup().course;
    run(state, [&](double x) { return course.elevation(x); });
}
void BM_CourseGrade(benchmark::State& state) {
    const Course& course = setup().course;
    run(state, [&](double x) { return course.grade(x); });
}
void BM_BareUpperBoundStarts(benchmark::State& state) {
    const auto& starts = setup().starts;
    run(state, [&](double x) { return std::upper_bound(starts.begin(), starts.end(), x) - starts.begin(); });
}
void BM_BareUpperBoundLapStarts(benchmark::State& state) {
    const auto& starts = setup().lapStarts;
    run(state, [&](double x) { return std::upper_bound(starts.begin(), starts.end(), x) - starts.begin(); });
}

BENCHMARK(BM_CourseSegmentIndex);
BENCHMARK(BM_BareUpperBoundStarts);
BENCHMARK(BM_CoursePlace);
BENCHMARK(BM_CourseElevation);
BENCHMARK(BM_CourseGrade);
BENCHMARK(BM_BareUpperBoundLapStarts);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv,
                                        {{"BM_CourseSegmentIndex", "BM_BareUpperBoundStarts"},
                                         {"BM_CoursePlace", "BM_BareUpperBoundLapStarts"},
                                         {"BM_CourseElevation", "BM_BareUpperBoundLapStarts"},
                                         {"BM_CourseGrade", "BM_BareUpperBoundLapStarts"}});
}
