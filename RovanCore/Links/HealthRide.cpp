/*
 * Stateless calculations that answer unusable input with 0, an empty list or no value instead of
 * failing. Only readings walks a sequence: it holds one open run and closes it when a counting
 * sample falls into another bucket.
 */
#include "RovanCore/Links/HealthRide.hpp"

#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace rovancore {
namespace {

constexpr double kilojoulesPerKilocalorie = 4.184;
constexpr double secondsPerDay = 86'400;
// A measurement stamped up to an hour after now still counts: clocks of scales and phones differ.
constexpr double latestAhead = 3'600;
// Bucket numbers stay well inside 64 bits: t < duration, so t / every < duration / every.
constexpr double mostBuckets = 4'611'686'018'427'387'904.0; // 2^62

} // namespace

double HealthRide::kilocalories(double workKJ) {
    if (!std::isfinite(workKJ) || workKJ <= 0) return 0;
    // For example, 1004.16 kJ of work is 240 kcal, and at an efficiency of 0.24 that took 1000
    // kcal of food.
    return workKJ / kilojoulesPerKilocalorie / grossEfficiency;
}

std::vector<HealthRide::Reading> HealthRide::readings(std::span<const Sample> samples, double every,
                                                      double floor, double duration) {
    std::vector<Reading> result;
    // The negated comparisons also turn away NaN, which fails every ordering test.
    if (!(every > 0) || !(duration > 0) || samples.empty()) return result;
    if (!(duration / every < mostBuckets)) return result;

    struct Run {
        std::int64_t bucket = 0;
        double first = 0, last = 0;
        double sum = 0;
        std::int64_t count = 0;
    };
    std::optional<Run> run;
    const auto close = [&] {
        const double start = std::clamp(run->first, 0.0, duration);
        // With a duration of 7.5 and a last sample at 7, the end is 7.5 rather than 8.
        const double end = std::min(std::max(run->last + 1, start), duration);
        if (end > start) result.push_back({start, end, run->sum / static_cast<double>(run->count)});
    };
    for (const Sample& sample : samples) {
        if (!std::isfinite(sample.t) || sample.t < 0 || !(sample.t < duration)) continue;
        if (!sample.value || !std::isfinite(*sample.value) || !(*sample.value > floor)) continue;
        // With every at 5, a sample at 4.9 is in bucket 0 and one at 5 in bucket 1.
        const std::int64_t bucket = voveravu::truncated<std::int64_t>(sample.t / every);
        if (run && run->bucket != bucket) {
            close();
            run.reset();
        }
        if (!run) run = Run{bucket, sample.t, sample.t, 0, 0};
        run->last = sample.t;
        run->sum += *sample.value;
        ++run->count;
    }
    // The last run has no later sample to close it.
    if (run) close();
    return result;
}

std::optional<double> HealthRide::weightOffer(double profileKg, double healthKg, double measured, double now,
                                              double within, double step, Range range) {
    if (!std::isfinite(profileKg) || !std::isfinite(healthKg)) return std::nullopt;
    // Rounding comes first, so the range and step tests judge the very figure offered: 72.46 is
    // tested as 72.5.
    const double offered = std::round(healthKg * 10) / 10;
    if (!range.contains(offered)) return std::nullopt;
    if (!(std::fabs(offered - profileKg) >= step)) return std::nullopt;
    const double age = now - measured;
    // A negative age means a stamp ahead of now; with within at 30 the oldest accepted age is
    // 2,592,000 seconds.
    if (!(age >= -latestAhead && age <= within * secondsPerDay)) return std::nullopt;
    return offered;
}

} // namespace rovancore
