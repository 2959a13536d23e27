#include "RovanCore/Training/PowerCurve.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Training/FTPDetector.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rovancore::PowerCurve {

std::size_t Point::hash() const {
    return ValueHash::of(duration, watts, date, rideID);
}

namespace {

// Window sums are compared in this many lanes, each holding its own running best, so that no
// comparison waits for the one before.
constexpr std::size_t lanes = 8;

// The larger of a running best and a window sum: the sum only when it is above, so a tie keeps the
// best (the same value: no sum is -0) and a NaN (infinity less infinity) never wins, as in one
// running comparison. SSE2's maxpd(sum, best) gives exactly this.
inline double larger(double best, double sum) {
    return best < sum ? sum : best;
}

// The largest window sum sums[j + span] - sums[j], j from 0 to count - 1, and 0 when all are below.
double bestSum(const double* sums, std::size_t span, std::size_t count) {
    const double* ends = sums + span;
    std::array<double, lanes> best{};
    std::size_t j = 0;
#if defined(__SSE2__)
    __m128d pairs[lanes / 2] = {}; // (a std::array would drop the type's alignment attribute)
    for (; j + lanes <= count; j += lanes)
        for (std::size_t k = 0; k < lanes / 2; ++k)
            pairs[k] = _mm_max_pd(_mm_sub_pd(_mm_loadu_pd(ends + j + 2 * k), _mm_loadu_pd(sums + j + 2 * k)),
                                  pairs[k]);
    for (std::size_t k = 0; k < lanes / 2; ++k)
        _mm_storeu_pd(&best[2 * k], pairs[k]);
#else
    for (; j + lanes <= count; j += lanes)
        for (std::size_t k = 0; k < lanes; ++k)
            best[k] = larger(best[k], ends[j + k] - sums[j + k]);
#endif
    for (; j < count; ++j)
        best[0] = larger(best[0], ends[j] - sums[j]);
    double most = 0;
    for (const double lane : best)
        most = larger(most, lane);
    return most;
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
