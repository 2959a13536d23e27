// The coach of a workout ride: the calls it makes, the cues that time them on the workout clock,
// and the one-line description of a step that coaching texts quote. Plain values; any thread.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"

#include <cstdint>
#include <string>

namespace rovancore {

class WorkoutCoach {
public:
    using Call = CoachCall;

    // A call due at a time of the workout clock.
    struct Cue {
        enum class Source : std::uint8_t { script, checkIn };

        double at = 0; // seconds on the workout clock
        Call call;
        std::int64_t step = 0; // index of the step the cue belongs to
        Source source = Source::script;

        bool operator==(const Cue&) const = default;
    };

    // "5 min · Effort · 105% · 95 rpm": the length, the label, the target (free ride, a heart
    // zone or a percentage) and the cadence when there is one. Plain English.
    static std::string describe(const WorkoutStep& step);
};

} // namespace rovancore
