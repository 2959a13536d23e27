// Edits of a workout under way, the built-in ramp test and the look-up of a built-in workout. An
// edit is a pure function of the workout and the workout time; the workout ridden is the caller's.
#include "RovanCore/Support/Format.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutCatalog.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace rovancore {
namespace {

using Role = WorkoutStep::Role;

// The shortest a step cut at t keeps: the next one starts at once, but the cut one is not gone.
constexpr double shortestCut = 0.1;

WorkoutStep withoutNumbers(WorkoutStep step) {
    step.rep.reset();
    step.repCount.reset();
    step.work.reset();
    step.calls.reset();
    return step;
}

} // namespace

Workout Workout::withSteps(std::vector<WorkoutStep> steps) const {
    return Workout(id_, name_, focus_, summary_, numbered(std::move(steps)), origin_, note_, finish_);
}

Workout Workout::skipping(double t) const {
    if (steps_.empty() || !(t < duration_)) return *this;
    const std::size_t i = stepIndex(t);
    const double ridden = std::max(t - starts_[i], shortestCut);
    std::vector<WorkoutStep> steps = steps_;
    // The target reached so far: a ramp cut short ends where the rider is.
    steps[i].to = steps[i].pct(ridden);
    steps[i].seconds = ridden;
    return withSteps(std::move(steps));
}

Workout Workout::extending(double t, double seconds) const {
    if (steps_.empty() || !(t < duration_) || !(seconds > 0)) return *this;
    const std::size_t i = stepIndex(t);
    std::vector<WorkoutStep> steps = steps_;
    if (steps[i].from == steps[i].to) {
        steps[i].seconds += seconds;
        return withSteps(std::move(steps));
    }
    // A ramp (or a target that is no number) keeps its shape; the extra time holds where it ends.
    WorkoutStep more = withoutNumbers(steps[i]);
    more.seconds = seconds;
    more.from = more.to;
    if (more.role == Role::work) {
        more.role = Role::steady;
        more.set.reset();
        more.setCount.reset();
    }
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(more));
    return withSteps(std::move(steps));
}

bool Workout::canRepeat(double t) const {
    if (steps_.empty() || !(t < duration_) || origin_ == Origin::test) return false;
    const std::size_t i = stepIndex(t);
    switch (steps_[i].role) {
    case Role::work:
        return true;
    case Role::rest:
        return std::any_of(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(i),
                           [](const WorkoutStep& step) { return step.role == Role::work; });
    default:
        return false;
    }
}

std::optional<Workout> Workout::repeating(double t) const {
    if (!canRepeat(t)) return std::nullopt;
    const std::size_t i = stepIndex(t);
    std::size_t j = i + 1;
    while (j > 0 && steps_[j - 1].role != Role::work)
        --j;
    if (j == 0) return std::nullopt;
    const WorkoutStep& work = steps_[--j];

    // The effort keeps its set, so the renumbering counts it as one more repetition of that set.
    WorkoutStep effort = withoutNumbers(work);
    WorkoutStep recovery;
    if (j + 1 < steps_.size() && steps_[j + 1].role == Role::rest) {
        recovery = steps_[j + 1];
        recovery.calls.reset();
    } else if (j >= 1 && steps_[j - 1].role == Role::rest) {
        recovery = steps_[j - 1];
        recovery.calls.reset();
    } else {
        recovery.role = Role::rest;
        recovery.seconds = std::min(std::max(work.seconds, 30.0), 180.0);
        recovery.from = recovery.to = 0.5;
        recovery.cue = WorkoutStep::Cue::steady;
        recovery.label = "Easy";
    }

    std::vector<WorkoutStep> steps = steps_;
    const auto after = steps.begin() + static_cast<std::ptrdiff_t>(i) + 1;
    if (steps_[i].role == Role::work)
        steps.insert(after, {std::move(recovery), std::move(effort)});
    else
        steps.insert(after, {std::move(effort), std::move(recovery)});
    return withSteps(std::move(steps));
}

Workout Workout::endingRamp(double t) const {
    if (steps_.empty() || !(t < duration_)) return *this;
    const std::size_t i = stepIndex(t);
    if (steps_[i].role != Role::ramp) return *this;
    std::vector<WorkoutStep> steps(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    // Unlike skipping, the end target stays: the ramp step ends, the rider's level is the test's.
    steps[i].seconds = std::max(t - starts_[i], shortestCut);
    std::copy_if(steps_.begin() + static_cast<std::ptrdiff_t>(i) + 1, steps_.end(), std::back_inserter(steps),
                 [](const WorkoutStep& step) { return step.role != Role::ramp; });
    return withSteps(std::move(steps));
}

const Workout& Workout::rampTest() {
    // Without a ramp-test file the test still has its id, so a stored reference to it resolves.
    static const Workout test = WorkoutCatalog::bundled().rampTest.value_or(
        Workout("ramp-test", "Ramp Test", Focus::test, "", {}, Origin::test));
    return test;
}

std::optional<Workout> Workout::find(std::string_view id) {
    if (id == rampTest().id()) return rampTest();
    for (const Workout& workout : library())
        if (workout.id() == id) return workout;
    return std::nullopt;
}

std::int64_t Workout::rampThreshold(double bestMinute) {
    return Format::rounded(bestMinute * rampFactor);
}

} // namespace rovancore
