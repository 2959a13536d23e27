// Untrusted bytes as the plan service's calendar and upload replies: the JSON value converted as a
// workout structure, read as calendar entries (each made a planned workout), as a file status and
// as the athlete. Nothing may crash or throw; the results keep their promises (at most mostSteps
// steps of 0 to six hours with targets above 0 and below ten times FTP, cadence 20 to 200; a
// planned workout with steps, at most six hours and a name of at most 60 characters).
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Links/TrainingPeaksClient.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rovancore;
using namespace rovancore::TrainingPeaks;

namespace {

void check(const Conversion& conversion) {
    if (conversion.steps.size() > mostSteps || conversion.unread < 0) std::abort();
    for (const WorkoutStep& step : conversion.steps) {
        if (!(step.seconds > 0 && step.seconds <= WorkoutImport::longest)) std::abort();
        if (!(step.from > 0 && step.from < 10 && step.to > 0 && step.to < 10)) std::abort();
        if (step.cadence && (*step.cadence < 20 || *step.cadence > 200)) std::abort();
        if (step.role == WorkoutStep::Role::ramp) std::abort();
    }
}

void entry(const JSON& value) {
    const std::optional<CalendarWorkout> workout = CalendarWorkout::from(value);
    if (!workout) return;
    (void)workout->isPlannedRide();
    if (graphemeCount(workout->day) > 10) std::abort();
    const WorkoutImport::Or<Planned> ride = planned(*workout, 250);
    if (ride.value.has_value() == ride.failure.has_value()) std::abort();
    if (!ride.value) return;
    const Workout& made = ride.value->workout;
    if (made.steps().empty() || made.duration() > WorkoutImport::longest) std::abort();
    if (graphemeCount(made.name()) > WorkoutImport::nameLimit) std::abort();
    if (calendarID(made.id()) != workout->id) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::optional<JSON> value = JSON::parse(body);
    if (!value) return 0;
    check(convert(*value, 250));
    check(convert(*value, 0));
    entry(*value);
    if (const auto elements = value->array())
        for (const JSON& element : *elements)
            entry(element);
    if (const std::optional<FileStatus> status = FileStatus::from(*value)) {
        (void)status->succeeded();
        (void)status->isDuplicate();
    }
    (void)Athlete::from(*value);
    return 0;
}
