// The check both workout import fuzzers share: untrusted bytes imported under a file name, every
// outcome a failure or a workout within the import's limits: at least one step, at most six hours,
// targets within 0.3 ... 2.5 of FTP, a name and an imported content identifier.
#pragma once

#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Workouts/WorkoutImport.hpp"

#include <cstdlib>

inline void checkWorkoutImport(const std::uint8_t* data, std::size_t size, std::string_view filename) {
    using rovancore::WorkoutImport;
    const auto result = WorkoutImport::read(voveravu::ByteView(data, size), filename, 250);
    if (result.workout.has_value() == result.failure.has_value()) std::abort();
    if (!result.workout) {
        if (result.failure->description().empty()) std::abort();
        return;
    }
    const auto& workout = *result.workout;
    if (workout.steps().empty() || !(workout.duration() <= WorkoutImport::longest)) std::abort();
    if (workout.name().empty() || rovancore::graphemeCount(workout.name()) > WorkoutImport::nameLimit)
        std::abort();
    if (!workout.id().starts_with("import-")) std::abort();
    for (const auto& step : workout.steps())
        if (!(step.seconds >= 1) || !(step.from >= 0.3 && step.from <= 2.5) ||
            !(step.to >= 0.3 && step.to <= 2.5))
            std::abort();
}
