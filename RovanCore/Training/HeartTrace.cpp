/*
 * Pairs per-second samples by index and draws single figures from them. The drift calculation
 * first collects the usable power and heart readings, then compares the two halves of that list,
 * while the recovery calculation makes one pass over timestamps with two time windows. Zone
 * questions are handed on to HeartZone. Drift and recovery return no value when the samples cannot
 * support one.
 */
#include "RovanCore/Training/HeartTrace.hpp"

#include <algorithm>

namespace rovancore::HeartTrace {
namespace {

constexpr std::size_t fewestPairs = 1'200; // twenty minutes
// Exclusive: a reading of 40 is dropped and 41 is kept.
constexpr std::int64_t lowestHeart = 40;
constexpr double steadyRatio = 1.08;

} // namespace

std::int64_t zone(double bpm, double maxHR) {
    return HeartZone::of(bpm, maxHR).rawValue();
}

std::vector<double> zoneSeconds(std::span<const std::optional<std::int64_t>> bpm, double maxHR) {
    return HeartZone::seconds(bpm, maxHR);
}

std::optional<double> drift(std::span<const std::int64_t> power,
                            std::span<const std::optional<std::int64_t>> heart) {
    // The series may differ in length; samples past the end of the shorter one have no partner and
    // are ignored.
    const std::size_t m = std::min(power.size(), heart.size());
    std::vector<std::pair<double, double>> pairs;
    // Whole-number division: of 3,605 samples the first 360 are skipped.
    for (std::size_t i = m / 10; i < m; ++i)
        if (heart[i] && *heart[i] > lowestHeart && power[i] > 0)
            pairs.emplace_back(static_cast<double>(power[i]), static_cast<double>(*heart[i]));
    if (pairs.size() < fewestPairs) return std::nullopt;
    // Splits the kept pairs, not the clock time, so gaps can shift the midpoint of the ride. An
    // odd count gives the extra pair to the second half: 1,201 pairs split into 600 and 601.
    const std::size_t half = pairs.size() / 2;
    const auto ratio = [&](std::size_t from, std::size_t to) {
        double watts = 0;
        double beats = 0;
        for (std::size_t i = from; i < to; ++i) {
            watts += pairs[i].first;
            beats += pairs[i].second;
        }
        return watts / std::max(1.0, beats);
    };
    const double first = ratio(0, half);
    const double second = ratio(half, pairs.size());
    if (!(first > 0)) return std::nullopt;
    // Positive when the second half gave fewer watts per beat: 200 W at 140 bpm, then 200 W at
    // 150, is about 1.429 against 1.333, a drift of about 6.7. A rise gives a negative figure.
    return (first - second) / first * 100;
}

bool isSteady(double avgPower, double normalizedPower) {
    // The average is tested first so that the division never sees 0. With an average of 200 W, 210
    // W is steady (1.05) and 220 W is not (1.1).
    return avgPower > 0 && normalizedPower / avgPower <= steadyRatio;
}

std::optional<double> recovery(std::span<const double> times,
                               std::span<const std::optional<std::int64_t>> heart, double end, double after) {
    if (times.empty() || times.size() != heart.size()) return std::nullopt;
    std::int64_t peak = 0;
    std::optional<std::int64_t> later;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double t = times[i];
        if (heart[i]) {
            // With end 600 and after 60, the peak comes from 590 < t <= 601 and the later reading
            // from 660 <= t < 665.
            if (end - 10 < t && t <= end + 1) peak = std::max(peak, *heart[i]);
            if (!later && end + after <= t && t < end + after + 5) later = heart[i];
        }
        // Relies on ascending times: a sample listed after this point is not looked at, whatever
        // its time.
        if (t > end + after + 5) break;
    }
    if (peak <= 0 || !later || *later <= 0) return std::nullopt;
    // Negative when the later reading is above the peak.
    return static_cast<double>(peak) - static_cast<double>(*later);
}

} // namespace rovancore::HeartTrace
