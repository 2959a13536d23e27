// What a workout that came without a summary or a real focus is completed with: a generated
// one-line summary, a focus derived from the steps, and the zone words of step labels. Plain
// English: these texts are not translated.
#include "RovanCore/Support/Format.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rovancore {
namespace {

double highest(const WorkoutStep& step) {
    return std::max(step.from, step.to);
}

} // namespace

std::string Workout::zoneLabel(double pct) {
    // pct is a fraction of 1, and each bound belongs to the zone above it: 0.9 is Sweet spot, and
    // exactly 0.76 is already Tempo.
    if (pct < 0.56) return "Easy";
    if (pct < 0.76) return "Endurance";
    if (pct < 0.88) return "Tempo";
    if (pct < 0.95) return "Sweet spot";
    if (pct < 1.06) return "Threshold";
    if (pct < 1.21) return "VO₂";
    return "Anaerobic";
}

Workout::Focus Workout::focusOf(std::span<const WorkoutStep> steps) {
    // Seconds of work by focus, indexed by the focus's own number, which must match its place in
    // allCases for the lookup at the end.
    std::array<double, Focus::allCases.size()> totals{};
    bool anyWork = false;
    for (const WorkoutStep& step : steps) {
        if (step.role != WorkoutStep::Role::work) continue;
        anyWork = true;
        // Stays in place when no branch below applies, that is from 1.21 up. The cue and the free
        // flag are asked before the power, so a climb at 0.8 counts as climbing, not tempo.
        Focus focus = Focus::anaerobic;
        const double h = highest(step);
        if (step.cue == WorkoutStep::Cue::sprint || step.free == true)
            focus = Focus::sprint;
        else if (step.cue == WorkoutStep::Cue::climb)
            focus = Focus::climbing;
        else if (h < 0.76)
            focus = Focus::endurance;
        else if (h < 0.88)
            focus = Focus::tempo;
        else if (h < 0.95)
            focus = Focus::sweetSpot;
        else if (h < 1.06)
            focus = Focus::threshold;
        else if (h < 1.21)
            focus = Focus::vo2;
        // A short effort counts as a full minute.
        totals[static_cast<Focus::Case>(focus)] += std::max(step.seconds, 60.0);
    }
    if (!anyWork) {
        if (steps.empty()) return Focus::endurance;
        // Without efforts the hardest step decides. Starting from minus infinity lets the first
        // step set the value.
        double m = -std::numeric_limits<double>::infinity();
        for (const WorkoutStep& step : steps)
            m = std::max(m, highest(step));
        if (m < 0.6) return Focus::recovery;
        if (m < 0.78) return Focus::endurance;
        return Focus::tempo;
    }
    // The earlier focus in declaration order wins a tie.
    std::size_t best = 0;
    // Ten sprints of 30 seconds count 600 and two threshold efforts of 600 seconds count 1200, so
    // threshold wins.
    for (std::size_t i = 1; i < totals.size(); ++i)
        if (totals[i] > totals[best]) best = i;
    return Focus::allCases[best];
}

// The longest time and the highest target are found separately and may come from two different
// efforts. Both start at minus infinity, which can't reach the text, because they are used only
// once an effort has set them.
std::string Workout::generatedSummary(std::span<const WorkoutStep> steps) {
    std::int64_t n = 0;
    double longest = -std::numeric_limits<double>::infinity();
    double hardest = -std::numeric_limits<double>::infinity();
    double duration = 0;
    for (const WorkoutStep& step : steps) {
        duration += step.seconds;
        if (step.role != WorkoutStep::Role::work) continue;
        ++n;
        longest = std::max(longest, step.seconds);
        hardest = std::max(hardest, highest(step));
    }
    if (n > 0)
        return voveravu::integerText(n) + (n == 1 ? " effort" : " efforts") + " of up to " +
               Format::clock(longest) + ", to " + Workout::percentText(hardest);
    // The total of all steps serves only here: 3600 seconds give "60 min of steady riding".
    return voveravu::integerText(Format::rounded(duration / 60)) + " min of steady riding";
}

Workout Workout::described() const {
    std::string summary = summary_.empty() ? generatedSummary(steps_) : summary_;
    // Mixed and test are the focuses worked out anew from the steps; others stay. The result is a
    // new workout, and this one is left as it is.
    const Focus focus = focus_ == Focus::mixed || focus_ == Focus::test ? focusOf(steps_) : focus_;
    return Workout(id_, name_, focus, std::move(summary), steps_, origin_, note_, finish_);
}

} // namespace rovancore
