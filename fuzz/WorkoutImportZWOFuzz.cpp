// Imports untrusted bytes as a .zwo file. Every outcome is a failure or a workout within the import's
// limits: at least one step, at most six hours, targets within 0.3 ... 2.5 of FTP, a name and an
// imported content identifier.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Workouts/WorkoutImport.hpp"

#include <cstdlib>

using rovancore::WorkoutImport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = WorkoutImport::read(voveravu::ByteView(data, size), "Fuzzed.zwo", 250);
    if (result.workout.has_value() == result.failure.has_value()) std::abort();
    if (!result.workout) {
        if (result.failure->description().empty()) std::abort();
        return 0;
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
    return 0;
}
