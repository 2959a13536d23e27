// What the plan schedule is given: the rider's fitness (PlanFitness), the workouts it may choose
// from (PlanLibrary) and the races it may offer (PlanRaces), with the concrete inputs of the core:
// RideFitness (figures from a plain list of rides), PlanWorkoutList (a list answering for itself),
// CalendarRaces (the game's event calendar) and NoRaces. Implementations are read-only values that
// any thread may ask.
#pragma once

#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Rider/TrainingRide.hpp"
#include "RovanCore/Support/ValueHash.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rovancore {

class LocalCalendar;
class Workout;

class PlanFitness {
public:
    virtual ~PlanFitness() = default;
    // Fitness minus fatigue coming into the day of `on`; none when it cannot be told.
    virtual std::optional<double> form(double on) const = 0;
    // Fitness coming into the day of `on`; none when it cannot be told.
    virtual std::optional<double> fitness(double on) const = 0;
    // Watts.
    virtual double ftp() const = 0;
    // When the threshold was last set; none when never.
    virtual std::optional<double> ftpSetOn() const = 0;
};

// A workout as the schedule sees it.
struct PlanWorkout {
    std::string id;
    std::string name;
    std::string kind; // the focus's file word: "sweet-spot", the plan kinds' word
    std::int64_t minutes = 0;
    double tss = 0;

    PlanWorkout() = default;
    PlanWorkout(std::string id, std::string name, std::string kind, std::int64_t minutes, double tss);
    // The duration in minutes rounded half away from zero; the workout's own stress.
    explicit PlanWorkout(const Workout& workout);

    // The built-in ramp test, 25 minutes and 25.0; made once.
    static const PlanWorkout& rampTest();
    // The built-in workouts in catalogue order, then rampTest; made anew on every call.
    static std::vector<PlanWorkout> library();
    // The same over any catalogue list.
    static std::vector<PlanWorkout> library(std::span<const Workout> catalogue);

    bool operator==(const PlanWorkout&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct PlanRace {
    EventSpec event;
    std::int64_t minutes = 0; // how long the race is expected to take

    double start() const { return event.start; }

    bool operator==(const PlanRace&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

class PlanRaces {
public:
    virtual ~PlanRaces() = default;
    // The races the plan may offer on the calendar day of `on`, in the source's order.
    virtual std::vector<PlanRace> races(double on, const LocalCalendar& calendar) const = 0;
};

class PlanLibrary {
public:
    virtual ~PlanLibrary() = default;
    // The workouts the schedule may choose from.
    virtual std::vector<PlanWorkout> planWorkouts() const = 0;
};

// A plain list of workouts, answering for itself.
class PlanWorkoutList : public PlanLibrary {
public:
    PlanWorkoutList() = default;
    explicit PlanWorkoutList(std::vector<PlanWorkout> workouts) : workouts_(std::move(workouts)) {}
    std::vector<PlanWorkout> planWorkouts() const override { return workouts_; }
    const std::vector<PlanWorkout>& workouts() const noexcept { return workouts_; }

private:
    std::vector<PlanWorkout> workouts_;
};

// Fitness and form worked out from a list of rides: only rides before the asked day count, and
// nothing is told until the day is two weeks (1,209,600 s) after the first of them.
class RideFitness : public PlanFitness {
public:
    static constexpr double settling = 1'209'600;

    RideFitness(std::vector<TrainingRide> rides, double ftp, std::optional<double> ftpSetOn,
                std::shared_ptr<const LocalCalendar> calendar);
    RideFitness(std::vector<TrainingRide> rides, double ftp, std::shared_ptr<const LocalCalendar> calendar)
        : RideFitness(std::move(rides), ftp, std::nullopt, std::move(calendar)) {}

    const std::vector<TrainingRide>& rides() const noexcept { return rides_; }
    const std::shared_ptr<const LocalCalendar>& calendar() const noexcept { return calendar_; }

    std::optional<double> form(double on) const override;
    std::optional<double> fitness(double on) const override;
    double ftp() const override { return ftp_; }
    std::optional<double> ftpSetOn() const override { return ftpSetOn_; }

private:
    // The load at the end of the day before `date`, from the rides before that day.
    std::optional<TrainingLoad> load(double date) const;

    std::vector<TrainingRide> rides_;
    double ftp_ = 0;
    std::optional<double> ftpSetOn_;
    std::shared_ptr<const LocalCalendar> calendar_;
};

// The races of the game's event calendar on a calendar day, in slot order.
class CalendarRaces : public PlanRaces {
public:
    std::vector<PlanRace> races(double on, const LocalCalendar& calendar) const override;
    // Whether a slot's event may be offered: a public race of a mode that races (no free or group
    // ride, group workout or ghost race).
    static bool offers(const EventSpec& event);
    // Distance at 36 km/h (18 for a hill climb), at least 10 minutes; without a distance the
    // event's minutes, at least 30.
    static std::int64_t minutes(const EventSpec& event);
    static std::int64_t minutes(RideMode mode, std::optional<double> distanceKm, std::int64_t plannedMinutes);
};

class NoRaces : public PlanRaces {
public:
    std::vector<PlanRace> races(double, const LocalCalendar&) const override { return {}; }
};

} // namespace rovancore
