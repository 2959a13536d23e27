// Untrusted bytes as the plan service's calendar and upload replies: the JSON value converted as a
// workout structure, read as calendar entries (each made a planned workout), as a file status and
// as the athlete. Nothing may crash or throw; the results keep their promises (at most mostSteps
// steps of 0 to six hours with targets above 0 and below ten times FTP, cadence 20 to 200; a
// planned workout with steps, at most six hours and a name of at most 60 characters).
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Links/ServiceTransport.hpp"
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
    // The calendar's filtered parse refuses what the whole parse refuses, and its tree reads as the
    // whole one does: the same conversion, and the same planned workout from each entry.
    const std::optional<JSONValue> whole = serviceReply::json(body);
    const std::optional<JSONValue> filtered = lenient::calendar(body);
    if (whole.has_value() != filtered.has_value()) std::abort();
    if (whole) {
        if (!(convert(*whole, 250) == convert(*filtered, 250))) std::abort();
        if (whole->isArray()) {
            const JSONValue* structure[2] = {};
            std::optional<JSONValue> unwrapped[2];
            for (std::size_t i = 0; i < whole->size(); ++i) {
                const auto a = CalendarWorkout::from(whole->elements()[i], structure[0], unwrapped[0]);
                const auto b = CalendarWorkout::from(filtered->elements()[i], structure[1], unwrapped[1]);
                if (a != b || (structure[0] == nullptr) != (structure[1] == nullptr)) std::abort();
                if (!a || !structure[0]) continue;
                const WorkoutImport::Or<Planned> x = planned(*a, structure[0], 250);
                const WorkoutImport::Or<Planned> y = planned(*b, structure[1], 250);
                if (x.value != y.value || x.failure != y.failure) std::abort();
            }
        }
    }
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
