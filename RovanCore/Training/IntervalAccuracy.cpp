/*
 * Turns the scores of a workout's intervals into signed deviations from target, then into two
 * averages weighted by time. The verdict is worked out from the mean deviation on demand and is
 * not stored. It has a raw text form that can be read back and a localised title, and both have to
 * follow the enumerators.
 */
#include "RovanCore/Training/IntervalAccuracy.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Rider/IntervalScore.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

std::size_t IntervalAccuracy::Effort::hash() const {
    return ValueHash::of(rep, deviation, onTarget, seconds);
}

std::size_t IntervalAccuracy::hash() const {
    return ValueHash::of(efforts, meanDeviation, onTarget);
}

std::optional<IntervalAccuracy> IntervalAccuracy::of(std::span<const IntervalScore> scores) {
    IntervalAccuracy out;
    bool weighed = false;
    double weights = 0;
    double deviations = 0;
    double onTargets = 0;
    for (const IntervalScore& score : scores) {
        // A score without a length gets 0 seconds here and so weighs 1 below.
        Effort effort{score.rep, std::nullopt, score.onTarget, score.seconds.value_or(0)};
        const bool free = score.free.value_or(false);
        // The target must be above 0 because it is the divisor. An average of 190 W on a target of
        // 200 W gives -0.05.
        if (!free && score.target && *score.target > 0 && score.avgPower)
            effort.deviation = *score.avgPower / *score.target - 1;
        if (effort.deviation) {
            weighed = true;
            // The argument order matters: std::max returns its first argument when the comparison
            // is false, as it is with NaN.
            const double weight = std::max(1.0, effort.seconds); // a length that is no number weighs 1
            weights += weight;
            // Absolute values keep efforts above and below target from cancelling out. 300 s at
            // +0.10 and 100 s at -0.02 give (30 + 2) / 400 = 0.08.
            deviations += weight * std::fabs(*effort.deviation);
            onTargets += weight * effort.onTarget;
        }
        // Efforts without a deviation are listed too, though they add nothing to either average.
        out.efforts.push_back(effort);
    }
    if (!weighed) return std::nullopt;
    // Each weighed effort added at least 1, so the divisor cannot be 0 here.
    out.meanDeviation = deviations / weights;
    out.onTarget = onTargets / weights;
    return out;
}

IntervalAccuracy::Verdict IntervalAccuracy::verdict() const {
    // Both bounds are inclusive and tested from the tightest up; NaN fails both comparisons and
    // falls through to off.
    if (meanDeviation <= 0.03) return Verdict::spotOn;
    if (meanDeviation <= 0.07) return Verdict::close;
    return Verdict::off;
}

std::optional<IntervalAccuracy::Effort> IntervalAccuracy::worst() const {
    std::optional<Effort> found;
    // Only efforts with a deviation are ever stored in found, so its deviation can be
    // dereferenced. The strict comparison keeps +0.08 when -0.08 follows.
    for (const Effort& effort : efforts)
        if (effort.deviation && (!found || std::fabs(*effort.deviation) > std::fabs(*found->deviation)))
            found = effort;
    return found;
}

std::string_view toRaw(IntervalAccuracy::Verdict verdict) {
    switch (verdict) {
    case IntervalAccuracy::Verdict::spotOn:
        return "spotOn";
    case IntervalAccuracy::Verdict::close:
        return "close";
    case IntervalAccuracy::Verdict::off:
        return "off";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<IntervalAccuracy::Verdict> verdictFromRaw(std::string_view raw) {
    // Comparing with toRaw keeps both directions in step, but a new enumerator must be added to
    // this list as well.
    for (const auto verdict : {IntervalAccuracy::Verdict::spotOn, IntervalAccuracy::Verdict::close,
                               IntervalAccuracy::Verdict::off})
        if (toRaw(verdict) == raw) return verdict;
    return std::nullopt;
}

// The notes quote 3% and 7%, the bounds in verdict(), so they have to change together.
std::string title(IntervalAccuracy::Verdict verdict) {
    switch (verdict) {
    case IntervalAccuracy::Verdict::spotOn:
        return tr("Spot on",
                  "Ride results: the efforts were ridden within 3% of their targets on average. Under 14 "
                  "characters.");
    case IntervalAccuracy::Verdict::close:
        return tr("Near target",
                  "Ride results: how well the efforts held their targets; this one means within 7% of "
                  "them on average (between Spot on and Off target). Not the Close button. Under 14 "
                  "characters.");
    case IntervalAccuracy::Verdict::off:
        return tr(
            "Off target",
            "Ride results: the efforts were more than 7% off their targets on average. Under 14 characters.");
    }
    return {};
}

} // namespace rovancore
