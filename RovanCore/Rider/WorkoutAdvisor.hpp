// The suggested workout of the day outside a training plan: one library workout with a short
// headline and a sentence saying why, decided from the last four weeks of rides, today's and
// yesterday's stress, the rider's form and which hard kinds were ridden lately. Pure; any thread
// (the texts read the interface language).
#pragma once

#include "RovanCore/Rider/TrainingRide.hpp"
#include "RovanCore/Workouts/Workout.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rovancore {

class LocalCalendar;

struct WorkoutAdvice {
    Workout workout;
    std::string headline; // short, localised
    std::string reason;   // one localised sentence
    TrainingLoad load;    // the rider's load as of the moment asked, for display

    bool operator==(const WorkoutAdvice&) const = default;
};

struct WorkoutAdvisor {
    WorkoutAdvisor() = delete;

    // The focuses that count as a hard day.
    static constexpr std::array<Workout::Focus, 7> hard{
        Workout::Focus::threshold, Workout::Focus::vo2,   Workout::Focus::anaerobic, Workout::Focus::sprint,
        Workout::Focus::climbing,  Workout::Focus::mixed, Workout::Focus::sweetSpot};

    // Today's advice for a rider with `minutes` to ride, chosen from `library`; none when the library
    // is empty, since the advice always carries a workout. Rides dated on a later day than now, or
    // 28 or more calendar days back, are left out.
    static std::optional<WorkoutAdvice> advise(std::span<const TrainingRide> rides, std::int64_t minutes,
                                               double now, const LocalCalendar& calendar,
                                               std::span<const Workout> library);
};

} // namespace rovancore
