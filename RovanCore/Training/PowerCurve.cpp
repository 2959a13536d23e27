#include "RovanCore/Training/PowerCurve.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Training/FTPDetector.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace rovancore::PowerCurve {

std::size_t Point::hash() const {
    return ValueHash::of(duration, watts, date, rideID);
}

namespace {

// Window sums are compared in this many lanes, each holding its own running best, so that no
// comparison waits for the one before.
constexpr std::size_t lanes = 8;

// The largest window sum sums[j + span] - sums[j], j from 0 to count - 1, and 0 when all are below.
// std::max keeps its first argument on a tie (the same value: no sum is -0), and a NaN (infinity
// less infinity) never wins, as in one running comparison.
double bestSum(const double* sums, std::size_t span, std::size_t count) {
    std::array<double, lanes> best{};
    std::size_t j = 0;
    for (; j + lanes <= count; j += lanes)
        for (std::size_t k = 0; k < lanes; ++k)
            best[k] = std::max(best[k], sums[j + k + span] - sums[j + k]);
    for (; j < count; ++j)
        best[0] = std::max(best[0], sums[j + span] - sums[j]);
    return *std::max_element(best.begin(), best.end());
}

} // namespace

std::map<std::int64_t, double> bests(std::span<const double> watts, std::span<const std::int64_t> durations) {
    const std::size_t n = watts.size();
    const auto sums = std::make_unique_for_overwrite<double[]>(n + 1);
    double running = 0;
    sums[0] = running;
    for (std::size_t i = 0; i < n; ++i) {
        running += std::isfinite(watts[i]) ? watts[i] : 0;
        sums[i + 1] = running;
    }
    std::map<std::int64_t, double> out;
    for (const std::int64_t d : durations) {
        if (d <= 0 || static_cast<std::uint64_t>(d) > n) continue;
        const auto span = static_cast<std::size_t>(d);
        out[d] = bestSum(sums.get(), span, n - span + 1) / static_cast<double>(d);
    }
    return out;
}

std::map<std::int64_t, Point> best(std::span<const RideBests> rides, std::optional<double> since,
                                   std::optional<double> until) {
    std::map<std::int64_t, Point> out;
    for (const RideBests& ride : rides) {
        if (since && !(ride.date >= *since)) continue;
        if (until && !(ride.date < *until)) continue;
        for (const auto& [duration, watts] : ride.bests) {
            if (!(watts > 0)) continue;
            const auto found = out.find(duration);
            if (found == out.end() || found->second.watts < watts)
                out.insert_or_assign(duration, Point{duration, watts, ride.date, ride.id});
        }
    }
    return out;
}

std::string label(std::int64_t seconds) {
    if (seconds < 60)
        return tr({"%lld s", {seconds}},
                  "Power curve: an effort's length in seconds, short (\"5 s\"). %lld is the seconds.");
    if (seconds < 3600 || seconds % 3600 != 0)
        return tr({"%lld min", {seconds / 60}},
                  "Power curve: an effort's length in minutes, short (\"20 min\"). %lld is the minutes.");
    return tr({"%lld h", {seconds / 3600}},
              "Power curve: an effort's length in hours, short (\"1 h\"). %lld is the hours.");
}

} // namespace rovancore::PowerCurve
