// One ride of the rider's history as every training calculation reads it, and the short summary of
// the recent load (fitness, fatigue, the last week's stress) worked out straight from a list of
// rides. Plain values; any thread.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rovancore {

class LocalCalendar;

struct TrainingRide {
    double date = 0; // seconds since 1970; only its calendar day and its order against `now` matter
    double tss = 0;  // the ride's training stress score
    std::optional<std::string> workoutID;
    std::int64_t minutes = 0; // riding time
    bool isRace = false;
    std::optional<std::string> courseKey;
    bool heartBased = false; // tss came from heart rate rather than power
    double distance = 0;     // in whatever unit the maker of the record chose
    std::optional<std::string> id;

    // Whole calendar days from the start of the ride's day to `today` (a day start, as
    // startOfDay(now) gives it, or now itself when the calendar cannot form one): 0 for a ride
    // today, 1 for yesterday, negative for a later day; 0 when the calendar cannot count them.
    std::int64_t daysBefore(double today, const LocalCalendar& calendar) const;

    bool operator==(const TrainingRide&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

struct TrainingLoad {
    // The spans, in days, that fitness and fatigue weigh daily stress over (the fitness model's too).
    static constexpr double fitnessDays = 42;
    static constexpr double fatigueDays = 7;

    double fitness = 0; // daily stress weighted over fitnessDays
    double fatigue = 0; // the same over fatigueDays
    double week = 0;    // plain sum of stress over the last seven days, today included

    double form() const { return fitness - fatigue; }

    bool operator==(const TrainingLoad&) const = default;

    // The load at the end of now's day from the rides of the last 120 calendar days (today
    // included), starting from zero at the window's first day; later rides are ignored.
    static TrainingLoad from(std::span<const TrainingRide> rides, double now, const LocalCalendar& calendar);
};

} // namespace rovancore
