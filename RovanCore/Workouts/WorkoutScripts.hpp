// The coach's script of a workout: every step in context (which one of its kind, how many efforts
// lie behind it), the check-in calls for long silences, the built-in lines of a step without lines
// of its own, and all the lines placed on the workout clock. Pure functions of their arguments:
// the same workout always gets the same script. The texts are fixed English, never localised.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutCoach.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace rovancore {

// One step of a workout in its context.
struct ScriptStep {
    WorkoutStep step;
    std::int64_t nth = 0;     // 1-based position among the workout's steps of its kind
    std::int64_t of = 0;      // steps of that kind in the workout
    std::int64_t effort = 0;  // a work step's number among the work steps; else the work steps before it
    std::int64_t efforts = 0; // work steps in the workout
    std::optional<WorkoutStep> before; // for other roles, the latest work step before this one

    std::int64_t rep() const { return step.rep.value_or(1); }
    std::int64_t reps() const { return step.repCount.value_or(1); }
    std::int64_t set() const { return step.set.value_or(1); }
    std::int64_t sets() const { return step.setCount.value_or(1); }
    // The higher of the two targets as a whole percentage, halves away from zero.
    std::int64_t pct() const;
    // The last effort of the workout.
    bool isLast() const { return step.role == WorkoutStep::Role::work && effort == efforts; }
    bool isLastSet() const { return set() == sets(); }
    bool isLastRep() const { return rep() == reps(); }
    // Not work, with every effort of the workout behind it.
    bool isAfterWork() const {
        return step.role != WorkoutStep::Role::work && efforts > 0 && effort == efforts;
    }
    // Not work, and the next effort is the last one.
    bool nextIsLast() const { return step.role != WorkoutStep::Role::work && effort + 1 == efforts; }

    bool operator==(const ScriptStep&) const = default;
};

class WorkoutScripts {
public:
    WorkoutScripts() = delete;

    // One entry per step, in order. The kind counted by nth and of is the role, except that a
    // warm-up with the spin cue (an opener) is a kind of its own.
    static std::vector<ScriptStep> context(const Workout& workout);
    // The check-in for a step of the role; successive n alternate between the role's calls.
    static CoachCall checkIn(WorkoutStep::Role role, std::int64_t n);
    // The scripted cues of the whole workout sorted by time (stable): each step's own calls, or
    // its built-in lines when it has none, and the closing call at the end. None for a workout
    // without steps or without a positive, finite duration.
    static std::vector<WorkoutCoach::Cue> lines(const Workout& workout);

    // Built-in lines repeat across a step at most this far into it.
    static constexpr double strideLimit = 21600;

private:
    friend class WorkoutScriptsAccess; // the tests

    // The shared tables of built-in calls, made once.
    struct Fallback {
        static const std::vector<CoachCall>& warmup();
        static const std::vector<CoachCall>& effort();
        static const std::vector<CoachCall>& lastEffort();
        static const std::vector<CoachCall>& recover();
        static const std::vector<CoachCall>& reset();
        static const std::vector<CoachCall>& steady();
        static const std::vector<CoachCall>& cooldown();
    };

    // Each step's context in order, handed to `each` with the step's index and one entry reused
    // from step to step; `before` is left empty, what it would hold passed as `latestWork` (null
    // for a work step or when no work step came before).
    static void
    eachContext(const Workout& workout,
                const std::function<void(std::size_t, ScriptStep&, const WorkoutStep* latestWork)>& each);
    // The call at ((n mod c) + c) mod c; the list is never empty.
    static const CoachCall& cycle(std::span<const CoachCall> calls, std::int64_t n);
    // The built-in lines of the step at index, whose context is `context`.
    static std::vector<ScriptLine> fallback(const Workout& workout, std::size_t index,
                                            const ScriptStep& context);
};

} // namespace rovancore
