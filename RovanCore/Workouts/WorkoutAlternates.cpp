// Alternatives to a chosen workout, picked from a library by training stress, intensity and length
// in whole minutes. Pure; any thread.
#include "RovanCore/Workouts/Workout.hpp"

#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace rovancore {
namespace {

// The figures a workout is compared by, worked out once per workout.
struct Figures {
    const Workout* workout = nullptr;
    std::int64_t minutes = 0;
    double tss = 0;
    double intensity = 0;
};

Figures figuresOf(const Workout& workout) {
    return {&workout, workout.minutes(), workout.tss(), workout.intensity()};
}

// The candidate with the smallest score; the first in library order wins a tie.
template <typename Keep, typename Score>
std::optional<Workout> best(const std::vector<Figures>& pool, Keep keep, Score score) {
    const Figures* chosen = nullptr;
    double lowest = 0;
    for (const Figures& w : pool) {
        if (!keep(w)) continue;
        const double s = score(w);
        if (!chosen || s < lowest) {
            chosen = &w;
            lowest = s;
        }
    }
    if (!chosen) return std::nullopt;
    return *chosen->workout;
}

} // namespace

Workout::Alternates Workout::alternates(std::span<const Workout> library) const {
    const Figures self = figuresOf(*this);
    std::vector<Figures> pool;
    for (const Workout& w : library)
        if (w.id() != id_ && w.focus() != Focus::test) pool.push_back(figuresOf(w));
    // The difference in whole minutes, taken in reals so that no length can overflow it.
    const auto apart = [&](const Figures& w) {
        return std::fabs(static_cast<double>(w.minutes) - static_cast<double>(self.minutes));
    };
    const auto near = [&](const Figures& w) { return apart(w) <= 15; };

    Alternates out;
    out.easier = best(
        pool,
        [&](const Figures& w) {
            return near(w) && w.tss < self.tss - 3 && w.intensity <= self.intensity + 0.02;
        },
        [&](const Figures& w) { return 0.5 * apart(w) + (self.tss - w.tss); });
    out.harder = best(
        pool,
        [&](const Figures& w) {
            return near(w) && w.tss > self.tss + 3 && w.intensity >= self.intensity - 0.02;
        },
        [&](const Figures& w) { return 0.5 * apart(w) + (w.tss - self.tss); });

    // A workout offered as easier or harder is not offered again as shorter or longer.
    std::unordered_set<std::string> taken;
    if (out.easier) taken.insert(out.easier->id());
    if (out.harder) taken.insert(out.harder->id());
    const auto likeness = [&](const Figures& w) {
        double score = 40 * std::fabs(w.intensity - self.intensity) + apart(w);
        if (w.workout->focus() != focus_) score += 60;
        return score;
    };
    out.shorter = best(
        pool, [&](const Figures& w) { return w.minutes < self.minutes && !taken.count(w.workout->id()); },
        likeness);
    out.longer = best(
        pool, [&](const Figures& w) { return w.minutes > self.minutes && !taken.count(w.workout->id()); },
        likeness);
    return out;
}

} // namespace rovancore
