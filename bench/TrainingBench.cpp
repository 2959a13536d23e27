// A ride's analysis (stress, zones, bests over the power curve's 18 durations) of a 2-hour and a
// 24-hour ride at one sample a second, beside a reference of 20 plain summing passes over the same
// samples; and a 10-year fitness model of two rides a day (built, then asked for every day of it
// and for its 520 most recent weeks) beside as many bare day steps of the calendar as it answers
// days and weeks. Ratios are rates, ours over the reference: 0.5 means ours takes twice as long.
#include "BenchMain.hpp"

#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanCore/Training/FitnessModel.hpp"
#include "RovanCore/Training/RideAnalysis.hpp"
#include "RovanCore/Training/WeekSummary.hpp"

#include <cstdint>
#include <optional>
#include <vector>

using rovancore::RideAnalysis;

namespace {

struct Ride {
    std::vector<double> watts;
    std::vector<std::optional<std::int64_t>> heart;
};

const Ride& ride(std::size_t seconds) {
    static std::vector<std::pair<std::size_t, Ride>> made;
    for (const auto& [length, r] : made)
        if (length == seconds) return r;
    Ride r;
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < seconds; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto noise = static_cast<double>(state >> 54); // 0 to 1023
        r.watts.push_back(i % 900 < 60 ? 0 : 120 + noise / 4 + (i % 1800 < 300 ? 150 : 0));
        r.heart.push_back(i % 97 == 0 ? std::nullopt : std::optional<std::int64_t>(110 + (i / 60) % 60));
    }
    made.emplace_back(seconds, std::move(r));
    return made.back().second;
}

void analyse(benchmark::State& state, std::size_t seconds) {
    const Ride& r = ride(seconds);
    for (auto _ : state) {
        RideAnalysis analysis = RideAnalysis::of(r.watts, r.heart, 250, 190);
        benchmark::DoNotOptimize(analysis);
    }
    state.SetItemsProcessed(state.iterations());
}

void sumPasses(benchmark::State& state, std::size_t seconds) {
    const Ride& r = ride(seconds);
    for (auto _ : state) {
        for (int pass = 0; pass < 20; ++pass) {
            double sum = 0;
            for (const double w : r.watts)
                sum += w;
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void Analyse2h(benchmark::State& state) {
    analyse(state, 7'200);
}
void SumPasses2h(benchmark::State& state) {
    sumPasses(state, 7'200);
}
void Analyse24h(benchmark::State& state) {
    analyse(state, 86'400);
}
void SumPasses24h(benchmark::State& state) {
    sumPasses(state, 86'400);
}
BENCHMARK(Analyse2h)->Unit(benchmark::kMicrosecond);
BENCHMARK(SumPasses2h)->Unit(benchmark::kMicrosecond);
BENCHMARK(Analyse24h)->Unit(benchmark::kMicrosecond);
BENCHMARK(SumPasses24h)->Unit(benchmark::kMicrosecond);

// Friday 18 December 2026, 12:00 in Berlin.
constexpr double now = 1'797'591'600;

const std::vector<rovancore::TrainingRide>& tenYears() {
    static const std::vector<rovancore::TrainingRide> rides = [] {
        std::vector<rovancore::TrainingRide> out;
        for (int d = 0; d < 3'652; ++d)
            for (const double hour : {7.0, 18.5}) {
                rovancore::TrainingRide r;
                r.date = now - d * 86'400.0 - hour * 3'600;
                r.tss = 40 + d % 70;
                r.minutes = 60;
                out.push_back(r);
            }
        return out;
    }();
    return rides;
}

void FitnessTenYears(benchmark::State& state) {
    const auto calendar = rovancore::LocalCalendar::inZone("Europe/Berlin");
    std::int64_t answered = 0;
    for (auto _ : state) {
        const rovancore::FitnessModel model(tenYears(), 250, {}, now, calendar);
        double sum = 0;
        for (const auto& entry : model.days())
            sum += model.day(entry.date + 3'600).fitness;
        const auto weeks = rovancore::WeekSummary::recent(520, model);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(weeks.data());
        answered = static_cast<std::int64_t>(model.days().size() + weeks.size());
    }
    state.counters["answers"] = static_cast<double>(answered);
}
BENCHMARK(FitnessTenYears)->Unit(benchmark::kMillisecond);

void CalendarDaySteps(benchmark::State& state) {
    const auto calendar = rovancore::LocalCalendar::inZone("Europe/Berlin");
    const int steps = 3'653 + 520; // the days and weeks the model answers
    for (auto _ : state) {
        double date = now - 3'653 * 86'400.0;
        for (int i = 0; i < steps; ++i)
            date = calendar->addingDays(1, date).value_or(date);
        benchmark::DoNotOptimize(date);
    }
}
BENCHMARK(CalendarDaySteps)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv,
                                        {{"Analyse2h", "SumPasses2h"},
                                         {"Analyse24h", "SumPasses24h"},
                                         {"FitnessTenYears", "CalendarDaySteps"}});
}
