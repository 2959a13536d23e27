// The power curve: the best mean power a rider held over each of a fixed set of durations, for one
// ride from its one-second samples and over many rides within a date range, with the ride and day
// each best came from. Pure functions; any thread (the labels follow the interface language).
#pragma once

#include "RovanCore/Support/ValueHash.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace rovancore {

struct RideBests;

namespace PowerCurve {

// One second to two hours: the durations a ride's analysis keeps.
inline constexpr std::array<std::int64_t, 18> durations{1,   5,   10,  15,   30,   60,   120,  180,  300,
                                                        480, 600, 900, 1200, 1800, 2700, 3600, 5400, 7200};
inline constexpr std::array<std::int64_t, 5> headline{5, 60, 300, 1200, 3600};

struct Point {
    std::int64_t duration = 0; // seconds
    double watts = 0;
    double date = 0; // of the ride that set it
    std::optional<std::string> rideID;

    bool operator==(const Point&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

// Best mean power of one ride for each duration that fits in it (a duration of 0 or less, or
// longer than the ride, is left out; a best may be 0). A sample that is no finite number counts as
// 0 W.
std::map<std::int64_t, double> bests(std::span<const double> watts, std::span<const std::int64_t> durations);
// The best points of the rides dated from `since` (inclusive) to `until` (exclusive); 0 W is never
// a point, and of equal watts the earlier ride in the list keeps it.
std::map<std::int64_t, Point> best(std::span<const RideBests> rides, std::optional<double> since,
                                   std::optional<double> until);
// A short localised label: "5 s", "20 min", "1 h".
std::string label(std::int64_t seconds);

} // namespace PowerCurve

} // namespace rovancore
