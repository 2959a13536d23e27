// A benchmark main that, besides the usual console table, prints ratios between pairs of runs of
// the same program ("ours against the reference, same run"). Include once per benchmark program.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            auto it = run.counters.find("items_per_second");
            auto bt = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second.value;
            else if (bt != run.counters.end())
                rates[run.benchmark_name()] = bt->second.value;
            else if (run.iterations > 0)
                rates[run.benchmark_name()] = 1.0 / run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

// Pairs of (ours, reference) benchmark names, as Google Benchmark prints them.
inline int runWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [ours, reference] : pairs) {
        auto a = reporter.rates.find(ours), b = reporter.rates.find(reference);
        if (a != reporter.rates.end() && b != reporter.rates.end() && b->second > 0)
            std::printf("ratio %s / %s = %.3f\n", ours.c_str(), reference.c_str(), a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_support
