/*
 * Supplies the three inputs the schedule reads: fitness figures, workouts and races. Fitness and
 * form both come from one load computation, which leaves out the rides of the asked day. Workouts
 * are flattened to plain values, with the ramp test added at the end. Races are found by turning a
 * calendar day into a range of event slots and filtering what stands there. Where the calendar
 * cannot give a day's start, the raw moment is used in its place.
 */
#include "RovanCore/Plans/PlanInputs.hpp"

#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {
namespace {

constexpr double raceSpeed = 36;  // km/h
constexpr double climbSpeed = 18; // km/h, hill climbs
// Floors for the two estimates of a race's length: this one applies when a distance is known, the
// next when there are just planned minutes.
constexpr std::int64_t shortestRace = 10;
constexpr std::int64_t shortestTimedRace = 30;

} // namespace

PlanWorkout::PlanWorkout(std::string id, std::string name, std::string kind, std::int64_t minutes, double tss)
    : id(std::move(id)), name(std::move(name)), kind(std::move(kind)), minutes(minutes), tss(tss) {}

PlanWorkout::PlanWorkout(const Workout& workout)
    : id(workout.id()), name(workout.name()), kind(WorkoutFile::focusName(workout.focus())),
      minutes(voveravu::rounded<std::int64_t>(workout.duration() / 60)), tss(workout.tss()) {}

const PlanWorkout& PlanWorkout::rampTest() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid and concurrent first calls are serialised by the language.
    static const PlanWorkout test(Workout::rampTest().id(), Workout::rampTest().name(), "test", 25, 25.0);
    return test;
}

std::vector<PlanWorkout> PlanWorkout::library() {
    return library(Workout::library());
}

std::vector<PlanWorkout> PlanWorkout::library(std::span<const Workout> catalogue) {
    std::vector<PlanWorkout> workouts;
    // The extra place is for the ramp test pushed after the loop.
    workouts.reserve(catalogue.size() + 1);
    for (const Workout& workout : catalogue)
        workouts.emplace_back(workout);
    workouts.push_back(rampTest());
    return workouts;
}

std::size_t PlanWorkout::hash() const {
    return ValueHash::of(id, name, kind, minutes, tss);
}

std::size_t PlanRace::hash() const {
    return ValueHash::of(event, minutes);
}

RideFitness::RideFitness(std::vector<TrainingRide> rides, double ftp, std::optional<double> ftpSetOn,
                         std::shared_ptr<const LocalCalendar> calendar)
    : rides_(std::move(rides)), ftp_(ftp), ftpSetOn_(ftpSetOn), calendar_(std::move(calendar)) {}

std::optional<TrainingLoad> RideFitness::load(double date) const {
    const LocalCalendar& calendar = *calendar_;
    const double day = calendar.startOfDay(date).value_or(date);
    std::vector<TrainingRide> before;
    for (const TrainingRide& ride : rides_)
        if (ride.date < day) before.push_back(ride);
    if (before.empty()) return std::nullopt;
    // The rides need not be sorted, so the earliest is searched for; the empty check above is what
    // allows dereferencing the result.
    const double first = std::min_element(before.begin(), before.end(), [](const auto& a, const auto& b) {
                             return a.date < b.date;
                         })->date;
    // The span runs from the ride's own moment, not the start of its day: a first ride at 18:00
    // fourteen days earlier gives 13.25 days (1,144,800 s) and still no figures, while the next
    // day passes.
    if (day - first < settling) return std::nullopt;
    const double previous = calendar.addingDays(-1, day).value_or(day);
    return TrainingLoad::from(before, previous, calendar);
}

std::optional<double> RideFitness::form(double on) const {
    const auto figures = load(on);
    if (!figures) return std::nullopt;
    return figures->form();
}

std::optional<double> RideFitness::fitness(double on) const {
    const auto figures = load(on);
    if (!figures) return std::nullopt;
    return figures->fitness;
}

// The offered modes are listed by name, so a mode added later is not offered until it is put here.
bool CalendarRaces::offers(const EventSpec& event) {
    switch (event.mode) {
    case RideMode::scratch:
    case RideMode::points:
    case RideMode::elimination:
    case RideMode::timeTrial:
    case RideMode::hillClimb:
    case RideMode::crit:
    case RideMode::chase:
        return !event.isPrivate;
    default:
        return false;
    }
}

std::int64_t CalendarRaces::minutes(const EventSpec& event) {
    return minutes(event.mode, event.distanceKm(), event.minutes);
}

std::int64_t CalendarRaces::minutes(RideMode mode, std::optional<double> distanceKm,
                                    std::int64_t plannedMinutes) {
    if (distanceKm) {
        // A distance wins over the planned minutes. 20 km gives 33 minutes, or 67 as a hill climb;
        // 5 km gives 8, which is raised to 10.
        const double speed = mode == RideMode::hillClimb ? climbSpeed : raceSpeed;
        return std::max(voveravu::rounded<std::int64_t>(*distanceKm / speed * 60), shortestRace);
    }
    return std::max(plannedMinutes, shortestTimedRace);
}

std::vector<PlanRace> CalendarRaces::races(double on, const LocalCalendar& calendar) const {
    const double start = calendar.startOfDay(on).value_or(on);
    const auto end = calendar.addingDays(1, start);
    if (!end) return {};
    const auto slot = static_cast<double>(EventCalendar::slot);
    const std::int64_t first = voveravu::ceiled<std::int64_t>(start / slot);
    // Slot n is taken to start at n * slot, and the day's end is exclusive: if end / slot is
    // exactly 96 the last slot is 95, if it is 96.5 the last is 96.
    const std::int64_t last = voveravu::ceiled<std::int64_t>(*end / slot) - 1;
    std::vector<PlanRace> races;
    for (std::int64_t n = first; n <= last; ++n) {
        EventSpec event = EventCalendar::event(n);
        if (!offers(event)) continue;
        // Worked out before the event is moved into the race, since it reads the event.
        const std::int64_t length = minutes(event);
        races.push_back(PlanRace{std::move(event), length});
    }
    return races;
}

} // namespace rovancore
