// The coach of a workout ride: the calls it makes, the cues that time them on the workout clock,
// the one-line description of a step that coaching texts quote, and the schedule of one workout
// (its scripted cues thinned, long silences filled with check-ins). Plain values; any thread.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"

#include <cstdint>
#include <string>
#include <vector>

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

    // The least distance between two calls that are both taken, and the longest silence left
    // without a check-in; check-ins come at most 90 seconds apart.
    static constexpr double minGap = 12;
    static constexpr double maxQuiet = 150;

    // Keeps the workout and plans its cues.
    explicit WorkoutCoach(Workout workout);

    const Workout& workout() const noexcept { return workout_; }
    // Sorted by time.
    const std::vector<Cue>& cues() const noexcept { return cues_; }

    // The workout's scripted cues, spaced, with check-ins added.
    static std::vector<Cue> plan(const Workout& workout);
    // Takes cues by style (done, go, push, relax, info), earlier first among equals, dropping any
    // less than minGap from one already taken; the kept cues come back ordered by time.
    static std::vector<Cue> spaced(std::vector<Cue> cues);
    // Fills every silence longer than maxQuiet (between cues, and up to the end) with evenly spread
    // check-ins for the step under way, numbered on across the workout; the result is ordered by
    // time, a scripted cue before a check-in at the same time. A workout without steps or without
    // a finite duration gets the cues back unchanged; one silence gets at most 239 check-ins.
    static std::vector<Cue> checkIns(std::vector<Cue> cues, const Workout& workout);

    // The calls of the cues at a time t with from < t <= to, in cue order; none unless from < to.
    std::vector<Call> calls(double from, double to) const;

    // Orders cues by time, keeping the order of equal times; cheap when they are in order already.
    static void sortByTime(std::vector<Cue>& cues);

    // "5 min · Effort · 105% · 95 rpm": the length, the label, the target (free ride, a heart
    // zone or a percentage) and the cadence when there is one. Plain English.
    static std::string describe(const WorkoutStep& step);

private:
    Workout workout_;
    std::vector<Cue> cues_;
};

} // namespace rovancore
