/*
 * Turns measured efforts into threshold figures along two separate routes. The detector scans
 * recent rides, keeps the highest estimate and tests it against the current threshold and a
 * declined proposal. The test functions share one lookup of the qualifying interval and return its
 * figures without comparing them to a threshold.
 */
#include "RovanCore/Training/FTPDetector.hpp"

#include "RovanCore/Rider/IntervalScore.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {
namespace {

constexpr double shortestTestEffort = 1'140; // 19 minutes

// Returns a pointer into the caller's span, or null, so it lives only as long as that data. The
// first match wins, even if a later one is stronger, and an interval with no free flag or no
// duration does not count.
const IntervalScore* testInterval(std::optional<std::string_view> workoutID,
                                  std::optional<std::span<const IntervalScore>> intervals) {
    if (workoutID != FTPTest::twentyMinuteID || !intervals) return nullptr;
    const auto found = std::find_if(intervals->begin(), intervals->end(), [](const IntervalScore& s) {
        return s.free.value_or(false) && s.seconds && *s.seconds >= shortestTestEffort;
    });
    return found == intervals->end() ? nullptr : &*found;
}

} // namespace

std::size_t RideBests::hash() const {
    return ValueHash::of(date, bests, id);
}

std::size_t FTPRise::hash() const {
    return ValueHash::of(watts, duration, effort, date);
}

bool FTPDetector::isRise(double watts, double threshold) {
    // For a threshold of 251 the bar is ceil(256.02) = 257, so 256 watts is no rise.
    return watts >= std::ceil(threshold * (1 + margin));
}

std::optional<FTPRise> FTPDetector::rise(double ftp, std::span<const RideBests> rides,
                                         std::optional<double> since, std::optional<double> declined,
                                         double now) {
    const double start = since ? std::max(now - window, *since) : now - window;
    std::optional<FTPRise> kept;
    for (const RideBests& ride : rides) {
        // The start is excluded and now is included, so a ride dated exactly at `since` is not
        // counted again.
        if (!(ride.date > start && ride.date <= now)) continue;
        for (const auto& [length, factor] : factors) {
            // Looks up the exact lengths 1200 and 3600; efforts of other lengths are ignored.
            const auto best = ride.bests.find(length);
            if (best == ride.bests.end() || !(best->second > 0)) continue;
            const FTPRise candidate{std::round(factor * best->second), length, best->second, ride.date};
            // A 20-minute best of 280 W gives 266 and an hour at 270 W gives 270, so the hour is
            // kept. Equal watts go to the later ride.
            if (!kept || candidate.watts > kept->watts ||
                (candidate.watts == kept->watts && candidate.date > kept->date))
                kept = candidate;
        }
    }
    // Testing the highest estimate alone is enough: if it misses the bar, lower ones do too.
    if (!kept || !isRise(kept->watts, ftp)) return std::nullopt;
    if (declined && !isRise(kept->watts, *declined)) return std::nullopt;
    return kept;
}

std::optional<double> FTPTest::estimate(std::optional<std::string_view> workoutID,
                                        std::optional<std::span<const IntervalScore>> intervals) {
    const IntervalScore* test = testInterval(workoutID, intervals);
    if (!test || !test->avgPower || !(*test->avgPower > 0)) return std::nullopt;
    // An average of 260 W gives 247.
    return std::round(*test->avgPower * twentyMinuteFactor);
}

std::optional<double> FTPTest::effort(std::optional<std::string_view> workoutID,
                                      std::optional<std::span<const IntervalScore>> intervals) {
    const IntervalScore* test = testInterval(workoutID, intervals);
    if (!test) return std::nullopt;
    // Passes the average on unrounded, and a zero too, for which estimate gives nothing.
    return test->avgPower;
}

} // namespace rovancore
