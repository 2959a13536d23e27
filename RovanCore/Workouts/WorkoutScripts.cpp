/*
 * Works out where each step of a workout stands among the steps of its kind, and picks calls from
 * short rotating lists. eachContext does the counting in two passes and hands every step to a
 * callback through one reused entry. context copies those entries into a vector and fills in the
 * work step before, which the callback gets only as a pointer. checkIn keeps its own lists by role
 * and picks from them with cycle.
 */
#include "RovanCore/Workouts/WorkoutScripts.hpp"

#include "RovanCore/Support/Format.hpp"

#include <algorithm>
#include <array>

namespace rovancore {

namespace {

using Role = WorkoutStep::Role;

// The counting key of a step: its role, or a seventh kind for an opener.
std::size_t kindOf(const WorkoutStep& step) {
    // One past the last role's number, the extra slot the count arrays in eachContext are sized
    // for.
    if (step.role == Role::warmup && step.cue == WorkoutStep::Cue::spin) return WorkoutStep::allRoles.size();
    return static_cast<std::size_t>(step.role);
}

} // namespace

std::int64_t ScriptStep::pct() const {
    // A step from 0.88 to 0.95 gives 95.
    return Format::rounded(std::max(step.from, step.to) * 100);
}

void WorkoutScripts::eachContext(
    const Workout& workout, const std::function<void(std::size_t, ScriptStep&, const WorkoutStep*)>& each) {
    // The totals need a pass of their own, because the first step of a kind must already carry the
    // full count in `of`.
    std::array<std::int64_t, WorkoutStep::allRoles.size() + 1> totals{};
    for (const WorkoutStep& step : workout.steps())
        ++totals[kindOf(step)];
    const auto efforts = static_cast<std::int64_t>(workout.workCount());
    std::array<std::int64_t, WorkoutStep::allRoles.size() + 1> counts{};
    std::int64_t effort = 0;
    const WorkoutStep* latestWork = nullptr;
    // One entry, its step replaced in turn, so no step is copied twice.
    ScriptStep entry;
    const std::vector<WorkoutStep>& steps = workout.steps();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const WorkoutStep& step = steps[i];
        const std::size_t kind = kindOf(step);
        ++counts[kind];
        const bool isWork = step.role == Role::work;
        if (isWork) ++effort;
        entry.step = step;
        entry.nth = counts[kind];
        entry.of = totals[kind];
        entry.effort = effort;
        entry.efforts = efforts;
        each(i, entry, isWork ? nullptr : latestWork);
        // Set after the callback, so a work step isn't taken for its own predecessor. The pointer
        // leads into the workout's own steps.
        if (isWork) latestWork = &step;
    }
}

std::vector<ScriptStep> WorkoutScripts::context(const Workout& workout) {
    std::vector<ScriptStep> out;
    out.reserve(workout.steps().size());
    eachContext(workout, [&](std::size_t, ScriptStep& entry, const WorkoutStep* latestWork) {
        // A copy is needed, since the next step overwrites the entry.
        out.push_back(entry);
        if (latestWork) out.back().before = *latestWork;
    });
    return out;
}

const CoachCall& WorkoutScripts::cycle(std::span<const CoachCall> calls, std::int64_t n) {
    const auto c = static_cast<std::int64_t>(calls.size());
    // Adding c brings a negative remainder back into range: with three calls, n = -1 gives -1,
    // then 2, the last call.
    return calls[static_cast<std::size_t>(((n % c) + c) % c)];
}

CoachCall WorkoutScripts::checkIn(Role role, std::int64_t n) {
    using Call = CoachCall;
    static const std::array<std::vector<Call>, 6> lists{{
        {Call::info("KEEP SPINNING", "Easy and relaxed. No rush"),
         Call::info("STAY LOOSE", "Soft hands, relaxed shoulders")},
        {Call::push("STAY ON IT", "Steady pressure. Breathe deep"),
         Call::push("HOLD IT", "Smooth and strong")},
        {Call::relax("STAY EASY", "Spin light. Let the legs refill"),
         Call::relax("BREATHE", "Slow it right down")},
        {Call::info("STEADY", "Same smooth pace"), Call::info("DRINK", "A sip while you ride")},
        {Call::relax("EASY SPIN", "Let everything settle"),
         Call::relax("STRETCH", "Sit up tall, roll your shoulders")},
        {Call::push("HOLD IT", "Keep the legs turning")},
    }};
    // The role's number picks the row, so the rows must keep the order in which Role declares its
    // values.
    return cycle(lists[static_cast<std::size_t>(role)], n);
}

} // namespace rovancore
