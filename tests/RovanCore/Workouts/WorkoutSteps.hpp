// Steps for the workout tests: a role, a length and a target (a ramp when `to` is given).
#pragma once

#include "RovanCore/Workouts/Workout.hpp"

namespace rovantest {

inline rovancore::WorkoutStep workoutStep(rovancore::WorkoutStep::Role role, double seconds, double from,
                                          double to = -1) {
    rovancore::WorkoutStep s;
    s.role = role;
    s.seconds = seconds;
    s.from = from;
    s.to = to < 0 ? from : to;
    s.label = "Effort";
    return s;
}

} // namespace rovantest
