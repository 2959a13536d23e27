// The workout file's reader on the largest file it takes (1 MiB, a set with calls repeated to
// 21,600 steps), beside RapidJSON's DOM parse of the same bytes in the same run, and the writer's
// speed on the workout read. Prints the ratio of the two reads.
#include "BenchMain.hpp"

#include "RovanCore/Workouts/WorkoutFile.hpp"

#include <rapidjson/document.h>

#include <string>

using namespace rovancore;

namespace {

// A set of 432 one-second steps repeated 50 times, each step with calls, filled to 1 MiB.
const std::string& maximalFile() {
    static const std::string file = [] {
        const std::string call =
            R"({"toGo": 0, "text": "Hold it {rep} of {reps}", "detail": "Stay seated and keep the pedals round", )"
            R"("say": "Hold it, {rep} of {reps}, nearly there"})";
        std::string step = R"({"type": "work", "duration": 1, "from": 95, "to": 105.5, "cue": "climb", )"
                           R"("cadence": 70, "label": "Hill {rep}", "calls": [)";
        for (int c = 0; c < 15; ++c)
            step += (c ? ", " : "") + call;
        step += "]}";
        std::string out = R"({"format": "rovan-workout", "version": 1, "id": "maximal", "name": "Maximal", )"
                          R"("steps": [{"type": "set", "repeat": 50, "steps": [)";
        for (int s = 0; s < 432; ++s)
            out += (s ? ",\n" : "") + step;
        out += "]}]}";
        if (out.size() > WorkoutFile::mostBytes) throw std::logic_error("the file grew past 1 MiB");
        out.insert(out.size() - 1, WorkoutFile::mostBytes - out.size(), ' ');
        return out;
    }();
    return file;
}

void WorkoutDecode(benchmark::State& state) {
    const std::string& file = maximalFile();
    for (auto _ : state) {
        auto entry = WorkoutFile::decode(voveravu::view(file), Workout::Origin::imported);
        if (entry.workout.steps().size() != 21'600) state.SkipWithError("not the maximal workout");
        benchmark::DoNotOptimize(entry);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    // Seconds per expanded step.
    state.counters["per_step"] = benchmark::Counter(21'600, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

void RapidJSONDOMParse(benchmark::State& state) {
    const std::string& file = maximalFile();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(file.data(), file.size());
        if (d.HasParseError()) state.SkipWithError("RapidJSON refused the file");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

// The least any reader gives: a copy of the workout read, its steps' calls and texts each made
// anew as a reader makes them.
void DecodedCopy(benchmark::State& state) {
    const Workout workout =
        WorkoutFile::decode(voveravu::view(maximalFile()), Workout::Origin::imported).workout;
    for (auto _ : state) {
        Workout copy = workout;
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * maximalFile().size()));
}

void WorkoutEncode(benchmark::State& state) {
    const Workout workout =
        WorkoutFile::decode(voveravu::view(maximalFile()), Workout::Origin::imported).workout;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto out = WorkoutFile::encode(workout);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

} // namespace

BENCHMARK(WorkoutDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(RapidJSONDOMParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DecodedCopy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(WorkoutEncode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    std::printf("file: %zu bytes\n", maximalFile().size());
    // The ratio of the two reads' speeds: how many times longer our read takes than RapidJSON's.
    return bench_support::runWithRatios(argc, argv,
                                        {{"RapidJSONDOMParse/min_time:1.000", "WorkoutDecode/min_time:1.000"},
                                         {"RapidJSONDOMParse/min_time:1.000", "DecodedCopy/min_time:1.000"}});
}
