// Schedule builds: a 24-week plan of seven sessions a week on seven riding days, and a repeating
// plan enrolled ten years ago (522 weeks laid out), each beside a reference of the bare enumeration
// its placement search would walk without the memo (weeks x 5,040 permutation steps of seven days).
// Ratios are rates, ours over the reference: above 1 means ours is faster.
#include "RovanCore/Plans/PlanSchedule.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"

#include "BenchMain.hpp"

#include <algorithm>
#include <array>

using namespace rovancore;

namespace {

constexpr double monday = 1'796'598'000; // Monday 7 December 2026, 00:00 in Berlin
constexpr double day = 86'400;

const std::shared_ptr<const LocalCalendar>& berlin() {
    static const auto calendar = LocalCalendar::inZone("Europe/Berlin");
    return calendar;
}

TrainingPlan sevenADay(bool repeats) {
    TrainingPlan plan;
    plan.repeats = repeats;
    const std::array<PlanKind, 7> kinds{PlanKind::threshold, PlanKind::endurance, PlanKind::vo2,
                                        PlanKind::recovery,  PlanKind::sweetSpot, PlanKind::endurance,
                                        PlanKind::tempo};
    for (int w = 0; w < 24; ++w) {
        PlanWeek week;
        week.phase = "Build";
        week.load = w % 4 == 3 ? 0.6 : 1.0;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            PlanSessionSpec spec;
            spec.kind = kinds[i];
            spec.isLong = i == 5;
            if (w % 8 == 0 && i == 0) spec.kind = PlanKind::test;
            week.sessions.push_back(spec);
        }
        plan.weeks.push_back(week);
    }
    return plan;
}

void buildPlan(benchmark::State& state, bool repeats, double start) {
    const TrainingPlan plan = sevenADay(repeats);
    const PlanEnrolment enrolment("p", start, {1, 2, 3, 4, 5, 6, 7}, 10, std::nullopt, 18, 250);
    const PlanWorkoutList library(PlanWorkout::library());
    const RideFitness fitness({}, 250, berlin());
    for (auto _ : state) {
        const PlanSchedule schedule(plan, enrolment, library, fitness, {}, NoRaces(), monday, berlin());
        benchmark::DoNotOptimize(schedule.weeks().size());
    }
    state.SetItemsProcessed(state.iterations());
}

void enumerate(benchmark::State& state, int weeks) {
    for (auto _ : state) {
        std::array<int, 7> days{1, 2, 3, 4, 5, 6, 7};
        long steps = 0;
        for (int w = 0; w < weeks; ++w)
            do {
                ++steps;
                benchmark::DoNotOptimize(days);
            } while (std::next_permutation(days.begin(), days.end()));
        benchmark::DoNotOptimize(steps);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Build24Weeks(benchmark::State& state) {
    buildPlan(state, false, monday);
}
void BM_Enumerate24Weeks(benchmark::State& state) {
    enumerate(state, 24);
}
void BM_BuildTenYearsRepeating(benchmark::State& state) {
    buildPlan(state, true, monday - 3'650 * day);
}
void BM_Enumerate522Weeks(benchmark::State& state) {
    enumerate(state, 522);
}

BENCHMARK(BM_Build24Weeks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enumerate24Weeks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTenYearsRepeating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enumerate522Weeks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(
        argc, argv,
        {{"BM_Build24Weeks", "BM_Enumerate24Weeks"}, {"BM_BuildTenYearsRepeating", "BM_Enumerate522Weeks"}});
}
