// A benchmark main that, besides the usual console table, prints ratios between pairs of runs of
// the same program ("ours against the reference, same run"); with --benchmark_repetitions, the ratio
// of the medians. Include once per benchmark program.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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
            double rate = 0;
            auto it = run.counters.find("items_per_second");
            auto bt = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                rate = it->second.value;
            else if (bt != run.counters.end())
                rate = bt->second.value;
            else if (run.iterations > 0)
                rate = 1.0 / run.GetAdjustedRealTime();
            else
                continue;
            // Under the name the runs share: a repetition's own, a median its run's.
            Rates& named = rates[run.run_name.str()];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") named.median = rate;
            } else {
                named.runs.push_back(rate);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The rates of one benchmark: every repetition's, and the median Google Benchmark reported.
    struct Rates {
        std::vector<double> runs;
        double median = -1; // none reported
        // The reported median, else the median of the repetitions; -1 without either.
        double value() const {
            if (median >= 0) return median;
            if (runs.empty()) return -1;
            std::vector<double> sorted = runs;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t n = sorted.size();
            return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        }
    };
    std::map<std::string, Rates> rates;
};

// Pairs of (ours, reference) benchmark names, as Google Benchmark prints them.
inline int runWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With repetitions, the ratio of the medians.
    for (const auto& [ours, reference] : pairs) {
        auto a = reporter.rates.find(ours), b = reporter.rates.find(reference);
        if (a == reporter.rates.end() || b == reporter.rates.end()) continue;
        const double x = a->second.value(), y = b->second.value();
        if (x >= 0 && y > 0) std::printf("ratio %s / %s = %.3f\n", ours.c_str(), reference.c_str(), x / y);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_support
