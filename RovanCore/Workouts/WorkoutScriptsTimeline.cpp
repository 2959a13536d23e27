// The script of a workout on its clock: every step's lines placed by their anchors, and the
// closing call at the very end.
#include "RovanCore/Workouts/WorkoutScripts.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

std::vector<WorkoutCoach::Cue> WorkoutScripts::lines(const Workout& workout) {
    using Cue = WorkoutCoach::Cue;
    const std::vector<WorkoutStep>& steps = workout.steps();
    const double duration = workout.duration();
    // A stored record whose steps add up to infinity would make the repeating lines endless.
    if (steps.empty() || !(duration > 0) || !std::isfinite(duration)) return {};
    std::vector<Cue> cues;
    eachContext(workout, [&](std::size_t i, const ScriptStep& context, const WorkoutStep*) {
        const WorkoutStep& step = steps[i];
        if (!(step.seconds > 0)) return;
        const double start = workout.starts()[i];
        // Built-in lines are made here, so their calls move into the cues.
        std::vector<ScriptLine> builtIn =
            step.calls ? std::vector<ScriptLine>() : fallback(workout, i, context);
        const std::vector<ScriptLine>& list = step.calls ? *step.calls : builtIn;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::optional<double> time = list[k].time(start, step.seconds);
            if (!time || !(*time > 0) || *time > duration) continue;
            cues.push_back(Cue{*time, step.calls ? list[k].call : CoachCall(std::move(builtIn[k].call)),
                               static_cast<std::int64_t>(i), Cue::Source::script});
        }
    });
    cues.push_back(Cue{duration,
                       workout.finish() ? *workout.finish()
                                        : CoachCall::done("WORKOUT COMPLETE", workout.name(),
                                                          "Workout complete. Brilliant riding."),
                       static_cast<std::int64_t>(steps.size() - 1), Cue::Source::script});
    WorkoutCoach::sortByTime(cues);
    return cues;
}

} // namespace rovancore
