// Long workouts built in code for the workout benchmarks: one of 21,600 steps (the most a workout
// file holds) mixing every role, so every kind of built-in line is written, and a six-hour ride of
// long steps. Built once per program.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"
#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <vector>

namespace bench_support {

// A test step with the cue of its role and a plain label.
inline rovancore::WorkoutStep workoutStep(rovancore::WorkoutStep::Role role, double seconds, double from,
                                          double to = -1) {
    rovancore::WorkoutStep s = rovantest::workoutStep(role, seconds, from, to);
    s.cue = role == rovancore::WorkoutStep::Role::work ? rovancore::WorkoutStep::Cue::effort
                                                       : rovancore::WorkoutStep::Cue::steady;
    s.label = "Step";
    return s;
}

inline const rovancore::Workout& mostSteps() {
    using rovancore::Workout;
    using R = rovancore::WorkoutStep::Role;
    static const Workout w = [] {
        const std::vector<rovancore::WorkoutStep> cycle{
            workoutStep(R::work, 40, 1.2),    workoutStep(R::rest, 30, 0.5),
            workoutStep(R::work, 610, 1.0),   workoutStep(R::rest, 120, 0.5),
            workoutStep(R::steady, 250, 0.7), workoutStep(R::ramp, 60, 0.6, 1.3)};
        std::vector<rovancore::WorkoutStep> steps{workoutStep(R::warmup, 600, 0.55)};
        while (steps.size() < 21'599)
            steps.push_back(cycle[steps.size() % cycle.size()]);
        steps.push_back(workoutStep(R::cooldown, 600, 0.5));
        return Workout("most", "Most steps", Workout::Focus::mixed, "", Workout::numbered(steps));
    }();
    return w;
}

// Six hours: warm-up, ten 20-minute efforts with 10-minute rests, a long steady block, cool-down.
inline const rovancore::Workout& sixHours() {
    using rovancore::Workout;
    using R = rovancore::WorkoutStep::Role;
    static const Workout w = [] {
        std::vector<rovancore::WorkoutStep> steps{workoutStep(R::warmup, 1200, 0.55)};
        for (int i = 0; i < 10; ++i) {
            steps.push_back(workoutStep(R::work, 1200, 0.95));
            steps.push_back(workoutStep(R::rest, 600, 0.5));
        }
        steps.push_back(workoutStep(R::steady, 1800, 0.7));
        steps.push_back(workoutStep(R::cooldown, 1200, 0.5));
        return Workout("six", "Six hours", Workout::Focus::mixed, "", Workout::numbered(steps));
    }();
    return w;
}

} // namespace bench_support
