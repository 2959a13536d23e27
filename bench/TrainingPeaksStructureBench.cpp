// A hostile calendar structure (20 repetition blocks nested, each 100 times the next, a step at
// every level: far over 100 to the 16th steps asked for) converted beside the largest structure
// that converts whole (10 blocks of 100 times 100 steps, mostSteps steps). Both give mostSteps
// steps; the hostile one is stopped there. Prints the time of a conversion and the resident memory
// it adds at its peak; the ratio is the hostile structure's rate over the reference's.
#include "RovanCore/Links/TrainingPeaksClient.hpp"
#include "bench/BenchMain.hpp"
#include "bench/BenchMemory.hpp"

#include <benchmark/benchmark.h>

#include <string>

using namespace rovancore;
using namespace rovancore::TrainingPeaks;

namespace {

const std::string step = R"({"Length":{"Value":30,"Unit":"Second"},"IntensityTarget":{"Value":100}})";

std::string repeated(int count, const std::string& steps) {
    return R"({"Type":"Repetition","Length":{"Value":)" + std::to_string(count) +
           R"(,"Unit":"Repetition"},"Steps":[)" + steps + "]}";
}

std::string structure(const std::string& elements) {
    return R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":[)" + elements + "]}";
}

JSON hostile() {
    std::string inner = step;
    for (int level = 0; level < 20; ++level)
        inner = repeated(100, step + "," + inner);
    return *JSON::parse(structure(inner));
}

JSON atCap() {
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += (i ? "," : "") + step;
    std::string blocks;
    for (int i = 0; i < 10; ++i)
        blocks += (i ? "," : "") + repeated(100, hundred);
    return *JSON::parse(structure(blocks));
}

void run(benchmark::State& state, const JSON& value) {
    std::size_t steps = 0;
    bool cut = false;
    bench_support::memoryCounters(state, [&] {
        const Conversion conversion = convert(value, 250);
        steps = conversion.steps.size();
        cut = conversion.cut;
    });
    for (auto _ : state) {
        Conversion conversion = convert(value, 250);
        benchmark::DoNotOptimize(conversion);
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["cut"] = cut ? 1 : 0;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void HostileNesting(benchmark::State& state) {
    static const JSON value = hostile();
    run(state, value);
}
BENCHMARK(HostileNesting)->Unit(benchmark::kMillisecond)->UseRealTime();

void LargestWhole(benchmark::State& state) {
    static const JSON value = atCap();
    run(state, value);
}
BENCHMARK(LargestWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {{"HostileNesting/real_time", "LargestWhole/real_time"}});
}
