#include "RovanCore/Training/PowerCurve.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Training/FTPDetector.hpp"

#include <cmath>
#include <vector>

namespace rovancore::PowerCurve {

std::size_t Point::hash() const {
    return ValueHash::of(duration, watts, date, rideID);
}

std::map<std::int64_t, double> bests(std::span<const double> watts, std::span<const std::int64_t> durations) {
    const auto n = static_cast<std::int64_t>(watts.size());
    std::vector<double> sums(watts.size() + 1, 0);
    for (std::size_t i = 0; i < watts.size(); ++i)
        sums[i + 1] = sums[i] + (std::isfinite(watts[i]) ? watts[i] : 0);
    std::map<std::int64_t, double> out;
    for (const std::int64_t d : durations) {
        if (d <= 0 || d > n) continue;
        const auto span = static_cast<std::size_t>(d);
        double bestSum = 0;
        for (std::size_t j = 0; j + span <= watts.size(); ++j) {
            const double s = sums[j + span] - sums[j];
            if (s >= bestSum) bestSum = s;
        }
        out[d] = bestSum / static_cast<double>(d);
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
